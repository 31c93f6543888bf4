// Runs commands against a reference command, round after round: in each
// round every command runs right after a run of the reference of its own, so
// that each is compared with a reference run just as warm (a command that
// follows another one of its kind runs warmer than one after a different
// program). Interleaving the runs spreads whatever else the machine does over
// all commands alike.
//
//   velk-bench-spawn ROUNDS REF [ARG...] -- CMD [ARG...] [-- CMD [ARG...]]...
//
// Prints one line for the reference, then one per command: the median wall
// time of one run in microseconds and the median peak resident set in KiB,
// then the same two of the reference runs paired with that command (for the
// reference's own line: of all its runs).
//
// Each command runs with its standard input, output and error on /dev/null.
// An exit status of 127 counts as a command that cannot be run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Samples {
    std::vector<long> micros;
    std::vector<long> rss;
};

// A command and the reference runs paired with it.
struct Command {
    Samples own;
    Samples reference;
};

long now_micros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000L + ts.tv_nsec / 1000L;
}

long median(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One run of the command; false when it cannot be started. fork rather than
// posix_spawn: a vfork-like spawn would count this process's own memory in
// the child's peak resident set.
bool run_once(const std::vector<char*>& argv, Samples& samples) {
    const long start = now_micros();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("velk-bench-spawn: fork");
        return false;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) {
            dup2(null, fd);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("velk-bench-spawn: wait4");
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "velk-bench-spawn: %s cannot be run\n", argv[0]);
        return false;
    }
    samples.micros.push_back(now_micros() - start);
    samples.rss.push_back(usage.ru_maxrss);
    return true;
}

void print(const Samples& own, const Samples& reference) {
    std::printf("%ld %ld %ld %ld\n", median(own.micros), median(own.rss), median(reference.micros),
                median(reference.rss));
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: velk-bench-spawn ROUNDS REF [ARG...] -- CMD [ARG...] [-- CMD [ARG...]]...\n";
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const long rounds = std::strtol(argv[1], nullptr, 10);
    // The reference first, then the commands.
    std::vector<std::vector<char*>> argvs(1);
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            argvs.emplace_back();
        } else {
            argvs.back().push_back(argv[i]);
        }
    }
    if (argvs.size() < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    for (std::vector<char*>& words : argvs) {
        if (words.empty()) {
            std::fprintf(stderr, "velk-bench-spawn: an empty command\n");
            return 2;
        }
        words.push_back(nullptr);
    }

    std::vector<Command> commands(argvs.size() - 1);
    Samples all_references;
    for (long round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            Command& c = commands[i];
            if (!run_once(argvs[0], c.reference) || !run_once(argvs[i + 1], c.own)) {
                return 1;
            }
            all_references.micros.push_back(c.reference.micros.back());
            all_references.rss.push_back(c.reference.rss.back());
        }
    }
    print(all_references, all_references);
    for (const Command& c : commands) {
        print(c.own, c.reference);
    }
    return 0;
}
