// Writes velk's manual pages: one page per command of the tree that velk
// runs, with the built-in commands, plus the hand-written sections of man/.
//
//   velk-man OUTDIR DATE SOURCE [EXTRA...]
//
// Each EXTRA is a file named after the page it belongs to (velk-install.man
// for velk-install.1) holding whole man(7) sections. An EXTRA that names no
// page is an error, so that a renamed command cannot lose its sections
// unnoticed. Exits 0 when every page is written, 1 otherwise.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/manpage.hpp"
#include "cmd/commands.hpp"

namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: velk-man OUTDIR DATE SOURCE [EXTRA...]\n";
        return 1;
    }
    const std::string outDir = argv[1];
    cli::ManOptions options;
    options.date = argv[2];
    options.source = argv[3];
    for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i]);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            std::cerr << "velk-man: cannot read " << argv[i] << "\n";
            return 1;
        }
        options.extra[baseName(argv[i])] += text.str();
    }

    const auto root = cmd::commandTree();
    const std::vector<cli::ManPage> pages = cli::manPages(*root, options);

    for (const auto& [name, text] : options.extra) {
        bool found = false;
        for (const cli::ManPage& page : pages) found = found || page.name == name;
        if (!found) {
            std::cerr << "velk-man: no page " << name << " for its extra sections\n";
            return 1;
        }
    }
    for (const cli::ManPage& page : pages) {
        const std::string path = outDir + "/" + page.name + ".1";
        std::ofstream out(path);
        out << page.text;
        out.close();
        if (!out) {
            std::cerr << "velk-man: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
