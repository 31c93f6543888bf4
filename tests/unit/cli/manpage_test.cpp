/*
 * Compares a rendered manual page with the roff text expected for a small tree, and the list of
 * page names with the visible commands. tree() supplies a run command loaded with awkward input,
 * manPage renders one command, and manPages walks the whole tree. The last test calls addBuiltIns
 * on its tree first, as the built-in commands are otherwise no part of it.
 */
#include "cli/manpage.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/dispatch.hpp"
#include "support/commands.hpp"

namespace {

using cli::Command;
using support::command;

// prog (not runnable, a persistent flag) > run (everything a page can show)
// > sub; a hidden command beside run.
std::unique_ptr<Command> tree() {
    auto root = std::make_unique<Command>();
    root->use = "prog";
    root->shortDesc = "Does things.";
    root->addFlag("verbose", 'v', "say more").persistent = true;

    auto run = command("run [NAME]", "runs it");
    // A dot or a quote at the start of a line would be read by roff as a request, hence \& before
    // the dot and \(aq for the quote. The invalid byte FF comes out as U+FFFD, the control
    // character 01 vanishes, the tab becomes a blank and trailing blanks go. The last line is
    // broken just before ".here", so the dot has to be protected with the final line breaks in
    // view.
    run->longDesc =
        "Runs NAME.\n"
        ".starts with a dot\n"
        "'quoted' \\ -- \"q\" `t` ^ ~ caf\xC3\xA9 \xF0\x9F\x98\x80 bad\xFF ctl\x01 tab\tend \t \n"
        "\n"
        "\tprog run --dry \"$HOME\"\n"
        "\t.dot\n"
        "after the block, a line that is long enough to be broken where a space is, just  "
        ".here\n";
    run->aliases = {"r"};
    run->example = "  prog run x\n\n  prog run y";
    run->addFlag("dry", 'n', "only `SHOW` what would run\nsecond line");
    run->addFlag("force", 0, "go").defaultValue = true;
    run->addFlag("secret", 0, "hidden").hidden = true;
    run->addChild(command("sub", "a level down"));
    root->addChild(std::move(run));

    auto internal = command("internal", "not for users");
    internal->hidden = true;
    root->addChild(std::move(internal));
    return root;
}

TEST(ManPage, RendersEverySectionEscaped) {
    auto root = tree();
    cli::ManOptions options;
    options.date = "2026-12-20";
    options.source = "prog 1.0";
    // The key is the page's name. The text goes in as it is, without escaping, ahead of SEE ALSO,
    // so its .SH works as a heading.
    options.extra["prog-run"] = ".SH \"EXIT STATUS\"\nAlways 0.";
    EXPECT_EQ(cli::manPage(*root->findChild("run"), options),
              R"(.TH "PROG\-RUN" 1 "2026-12-20" "prog 1.0" "User Commands"
.SH NAME
prog\-run \- runs it
.SH SYNOPSIS
\fBprog run\fR [NAME] [flags]
.br
\fBprog run\fR [command]
.SH DESCRIPTION
Runs NAME.
\&.starts with a dot
\(aqquoted\(aq \e \-\- \(dqq\(dq \(gat\(ga \(ha \(ti caf\[u00E9] \[u1F600]
bad\[uFFFD] ctl tab end
.RS 4
.nf
prog run \-\-dry \(dq$HOME\(dq
\&.dot
.fi
.RE
.PP
after the block, a line that is long enough to be broken where a space is, just
\&.here
.PP
Aliases: \fBr\fR.
.SH OPTIONS
.TP
\fB\-n\fR, \fB\-\-dry\fR \fISHOW\fR
only SHOW what would run
second line
.TP
\fB\-\-force\fR
go (default true)
.SS "Global options"
.TP
\fB\-v\fR, \fB\-\-verbose\fR
say more
.SH COMMANDS
.TP
\fBsub\fR
a level down
.SH EXAMPLES
.RS 4
.nf
  prog run x
\&
  prog run y
.fi
.RE
.SH "EXIT STATUS"
Always 0.
.SH "SEE ALSO"
.BR \%prog (1),
.BR \%prog\-run\-sub (1)
)");
}

TEST(ManPage, OnePagePerVisibleCommandRootFirst) {
    auto root = tree();
    root->addChild(command("alpha", "first by name"));
    std::vector<std::string> names;
    for (const cli::ManPage& page : cli::manPages(*root, {})) names.push_back(page.name);
    // alpha was added last but comes before run: siblings go by name, and a parent precedes its
    // children.
    EXPECT_EQ(names, (std::vector<std::string>{"prog", "prog-alpha", "prog-run", "prog-run-sub"}));

    const std::string page = cli::manPage(*root, {});
    EXPECT_EQ(page.find("internal"), std::string::npos) << page;
    // prog cannot run itself, so its synopsis has the [command] line alone; the .SH right after it
    // proves that no second line follows.
    EXPECT_NE(page.find(".SH SYNOPSIS\n\\fBprog\\fR [command]\n.SH"), std::string::npos) << page;
}

// The tree as the dispatcher completes it: help, completion with its shells,
// and a help flag everywhere, also for a program without commands.
TEST(ManPage, BuiltInsGiveTheirPages) {
    for (bool withCommands : {true, false}) {
        auto root = std::make_unique<Command>();
        root->use = "prog";
        if (withCommands) root->addChild(command("run", "runs it"));
        cli::addBuiltIns(*root);
        std::vector<std::string> names;
        for (const cli::ManPage& page : cli::manPages(*root, {})) names.push_back(page.name);
        std::vector<std::string> want{"prog",
                                      "prog-completion",
                                      "prog-completion-bash",
                                      "prog-completion-fish",
                                      "prog-completion-powershell",
                                      "prog-completion-zsh"};
        // The help page depends on the program having a command of its own, while the completion
        // pages come either way. Both names sort after "prog-completion-zsh", so appending keeps
        // the order.
        if (withCommands) want.insert(want.end(), {"prog-help", "prog-run"});
        EXPECT_EQ(names, want) << "with commands: " << withCommands;
        const std::string page = cli::manPage(*root->findChild("completion"), {});
        EXPECT_NE(page.find("\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for completion\n"),
                  std::string::npos)
            << page;
    }
}

}  // namespace
