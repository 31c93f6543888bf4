// Runs commands in turn, round after round, and prints for each one line:
// the median wall time of one run in microseconds and the median peak
// resident set in KiB. Interleaving the runs spreads whatever else the
// machine does over all commands alike.
//
//   velk-bench-spawn ROUNDS CMD [ARG...] -- CMD [ARG...] ...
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
    std::vector<char*> argv;
    std::vector<long> micros;
    std::vector<long> rss;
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
bool run_once(Samples& samples) {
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
        execvp(samples.argv[0], samples.argv.data());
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
        std::fprintf(stderr, "velk-bench-spawn: %s cannot be run\n", samples.argv[0]);
        return false;
    }
    samples.micros.push_back(now_micros() - start);
    samples.rss.push_back(usage.ru_maxrss);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velk-bench-spawn ROUNDS CMD [ARG...] [-- CMD [ARG...]]...\n");
        return 2;
    }
    const long rounds = std::strtol(argv[1], nullptr, 10);
    std::vector<Samples> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            commands.emplace_back();
        } else {
            commands.back().argv.push_back(argv[i]);
        }
    }
    for (Samples& samples : commands) {
        if (samples.argv.empty()) {
            std::fprintf(stderr, "velk-bench-spawn: an empty command\n");
            return 2;
        }
        samples.argv.push_back(nullptr);
    }

    for (long round = 0; round < rounds; ++round) {
        for (Samples& samples : commands) {
            if (!run_once(samples)) {
                return 1;
            }
        }
    }
    for (const Samples& samples : commands) {
        std::printf("%ld %ld\n", median(samples.micros), median(samples.rss));
    }
    return 0;
}
