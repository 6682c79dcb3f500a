// Code that is not the program's, running in its process from before main,
// as a preloaded library's: its thread is confined with the program, or the
// program refuses at once; its signal handler returns. Never a crash.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "diagnostics.h"
#include "confinement_probe.h"
#include "fixtures.h"
#include "mapping.h"

namespace {

using namespace std::chrono_literals;

// Where the guest cannot be loaded into the program as into a native one.
std::string why_no_guest() {
    if (program_command.size() > 1)
        return "the program runs under " + program_command.front() + ", which would load the guest itself";
#if PREPROCESSORE_SANITIZED
    return "AddressSanitizer's runtime must be the first library loaded";
#endif
    return "";
}

// One line of each of the process's threads' status that starts with `key`.
std::vector<std::string> task_lines(pid_t pid, const std::string& key) {
    std::vector<std::string> lines;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(key)) lines.push_back(line);
        }
    }
    return lines;
}

std::size_t entries(const std::string& dir) {
    std::error_code error;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(dir, error); !error && it != std::filesystem::end(it);
         it.increment(error))
        ++count;
    return count;
}

class Guest : public testing::Test {
protected:
    std::string dir = scratch_parent + "/guest-XXXXXX";
    void SetUp() override {
        const std::string why = why_no_guest();
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    Launch with_guest(const std::string& guest) {
        Launch launch;
        launch.environment = {"LD_PRELOAD=" + guest_library, "PREPROCESSORE_TEST_GUEST=" + guest,
                              "PREPROCESSORE_TEST_DIR=" + dir};
        return launch;
    }
};

TEST_F(Guest, ThreadIsConfinedWithTheProgramOrTheProgramRefuses) {
    SKIP_UNLESS_CONFINABLE(why_landlock_is_missing() + why_filters_are_missing());
    Launch launch = with_guest("thread");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    launch.in = Stream::from(ends[0]);
    launch.input = "Name: alpha_1\n";
    // Landlock restricts every thread at once from ABI 8; before, the
    // program refuses rather than leave the guest's thread free.
    const bool every_thread = landlock_abi() >= 8;
    std::size_t made_once_confined = 0, made_later = 0;
    launch.meanwhile = [&, writer = ends[1]](pid_t pid) {
        if (every_thread) {
            for (int i = 0; i < 5000; ++i) {
                const auto filters = task_lines(pid, "Seccomp:");
                if (filters.size() >= 2 && std::all_of(filters.begin(), filters.end(),
                                                       [](const auto& line) { return line == "Seccomp:\t2"; }))
                    break;
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_EQ(task_lines(pid, "Seccomp:"), std::vector<std::string>(2, "Seccomp:\t2"));
            EXPECT_EQ(task_lines(pid, "NoNewPrivs:"), std::vector<std::string>(2, "NoNewPrivs:\t1"));
            made_once_confined = entries(dir);
            std::this_thread::sleep_for(50ms);
            made_later = entries(dir);
        }
        (void)!write(writer, "Name: alpha_1\n", 14);
        close(writer);
    };
    const Outcome outcome = run(launch);
    close(ends[0]);
    EXPECT_EQ(outcome.signal, 0);
    if (every_thread) {
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, "NAME: ALPHA_1\n");
        EXPECT_EQ(made_later, made_once_confined) << "the guest's thread made directories once confined";
    } else {
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_EQ(outcome.err, thread_not_confined);
        EXPECT_EQ(outcome.out, "");
    }
}

// Where Landlock restricts one thread alone (before ABI 8, here made so by
// strace's answer to the version query), the guest's thread could not be
// restricted: the program refuses at once.
TEST_F(Guest, ThreadIsRefusedWhereLandlockRestrictsOneThreadAlone) {
    SKIP_UNLESS_CONFINABLE(why_landlock_is_missing());
    if (strace_path.empty()) GTEST_SKIP() << "strace is not installed";
    Launch launch;
    launch.command = {strace_path, "-o", "/dev/null", "-E", "LD_PRELOAD=" + guest_library,
                      "-E", "PREPROCESSORE_TEST_GUEST=thread", "-E", "PREPROCESSORE_TEST_DIR=" + dir,
                      "-e", "trace=landlock_create_ruleset", "-e", "inject=landlock_create_ruleset:retval=7:when=1"};
    launch.command.insert(launch.command.end(), program_command.begin(), program_command.end());
    launch.input = "Name: alpha_1\n";
    const Outcome outcome = run(launch);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, thread_not_confined);
    EXPECT_EQ(outcome.out, "");
}

TEST_F(Guest, SignalHandlerInterruptingTheCopyReturns) {
    Launch launch = with_guest("timer");
    launch.input = mixed_text(16 << 20, 29);
    launch.pieces = {64 << 10};
    bool handled = false;
    launch.meanwhile = [&](pid_t pid) {
        for (int i = 0; i < 1000 && !handled; ++i) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                // SIGPROF, 27, among the signals caught.
                if (line.starts_with("SigCgt:")) handled = (std::stoull(line.substr(7), nullptr, 16) >> 26 & 1) != 0;
            }
            std::this_thread::sleep_for(1ms);
        }
    };
    const Outcome outcome = run(launch);
    EXPECT_TRUE(handled) << "the guest's handler was not in place";
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out == uppercased(launch.input)) << "output differs";
}

}  // namespace
