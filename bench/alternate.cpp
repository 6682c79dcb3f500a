// Runs two commands in pairs, A B then B A, each with its standard input
// from one file and its standard output to another, and prints their median
// times, their total times and the median of the ratios A/B of each pair.
// Alternating spreads the machine's drift over both commands alike, and
// turning each other pair round gives each the first place as often: the
// first run of a pair measured some 7 per cent slower here.
//
// usage: alternate RUNS INPUT OUTPUT -- A [ARG...] -- B [ARG...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "alternate: %s\n", what.c_str());
    std::exit(2);
}

double seconds_to_run(std::vector<char*>& command, const char* input, const char* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, command[0], &actions, nullptr, command.data(), environ) != 0)
        die(std::string("cannot run ") + command[0]);
    int status;
    if (waitpid(pid, &status, 0) < 0) die("waitpid failed");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die(std::string(command[0]) + " failed");
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8 || std::strcmp(argv[4], "--") != 0) die("usage: alternate RUNS INPUT OUTPUT -- A... -- B...");
    const int runs = std::atoi(argv[1]);
    std::vector<char*> a, b;
    int i = 5;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
    for (++i; i < argc; ++i) b.push_back(argv[i]);
    if (runs < 1 || a.empty() || b.empty()) die("usage: alternate RUNS INPUT OUTPUT -- A... -- B...");
    a.push_back(nullptr);
    b.push_back(nullptr);

    std::vector<double> times_a, times_b, ratios;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            times_a.push_back(seconds_to_run(a, argv[2], argv[3]));
            times_b.push_back(seconds_to_run(b, argv[2], argv[3]));
        } else {
            times_b.push_back(seconds_to_run(b, argv[2], argv[3]));
            times_a.push_back(seconds_to_run(a, argv[2], argv[3]));
        }
        ratios.push_back(times_a.back() / times_b.back());
    }
    double total_a = 0, total_b = 0;
    for (double t : times_a) total_a += t;
    for (double t : times_b) total_b += t;
    std::printf("A median %.6f s total %.4f s | B median %.6f s total %.4f s | "
                "median ratio A/B %.3f | total ratio A/B %.3f\n",
                median(times_a), total_a, median(times_b), total_b, median(ratios), total_a / total_b);
}
