// A confined process can still use the descriptors it has, and nothing
// else: it cannot change the file system, run a program or make a
// descriptor.

#include "confine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_paths.h"
#include "landlock_probe.h"

namespace {

// Each attempt that succeeds, or fails for another reason than the expected
// ones, is reported on standard error and counted.
// Called right after the attempt, so that errno is the attempt's.
int report(const char* what, bool failed, int expected, int expected_too = 0) {
    const int error = errno;
    if (failed && (error == expected || error == expected_too)) return 0;
    std::fprintf(stderr, "%s: %s\n", what, failed ? std::strerror(error) : "allowed");
    return 1;
}

// Not 0, which a /bin/true that ran would give.
constexpr int all_refused = 42;

// In the forked child of a death test: confines it, then makes the attempts.
template <typename Attempts>
[[noreturn]] void confined(Attempts attempts) {
    if (!confine()) {
        std::fprintf(stderr, "not confined\n");
        std::_Exit(1);
    }
    std::_Exit(attempts() == 0 ? all_refused : 1);
}

class Confinement : public testing::Test {
protected:
    std::string dir = scratch_parent + "/confined-XXXXXX", file;

    void SetUp() override {
        SKIP_WITHOUT_LANDLOCK(why_landlock_is_missing());
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        file = dir + "/file";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    void TearDown() override {
        if (file.empty()) return;
        for (const char* name : {"/file", "/renamed", "/made"}) {
            const std::string path = dir + name;
            unlink(path.c_str());
            rmdir(path.c_str());
        }
        rmdir(dir.c_str());
    }
};

TEST_F(Confinement, LeavesTheFileSystemAsItIsAndRunsNothing) {
    const std::string made = dir + "/made", renamed = dir + "/renamed";
    const auto attempts = [&] {
        int allowed = report("mkdir", mkdir(made.c_str(), 0700) != 0, EACCES, EPERM);
        allowed += report("unlink", unlink(file.c_str()) != 0, EACCES, EPERM);
        allowed += report("rename", rename(file.c_str(), renamed.c_str()) != 0, EACCES, EPERM);
        char* const argv[] = {const_cast<char*>("true"), nullptr};
        allowed += report("execve", execve("/bin/true", argv, environ) != 0, EACCES, EPERM);
        return allowed;
    };
    EXPECT_EXIT(confined(attempts), testing::ExitedWithCode(all_refused), "^$");
    struct stat status;
    EXPECT_EQ(stat(file.c_str(), &status), 0) << "the file is gone";
    EXPECT_NE(stat(made.c_str(), &status), 0) << "a directory was made";
}

TEST_F(Confinement, LeavesNoWayToMakeADescriptor) {
    const auto attempts = [&] {
        int allowed = report("open", open(file.c_str(), O_RDONLY) < 0, EMFILE);
        allowed += report("socket", socket(AF_INET, SOCK_DGRAM, 0) < 0, EMFILE);
        allowed += report("unix socket", socket(AF_UNIX, SOCK_STREAM, 0) < 0, EMFILE);
        return allowed;
    };
    EXPECT_EXIT(confined(attempts), testing::ExitedWithCode(all_refused), "^$");
}

TEST_F(Confinement, KeepsTheDescriptorsItHas) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const auto attempts = [&] { return write(ends[1], "x", 1) == 1 ? 0 : 1; };
    EXPECT_EXIT(confined(attempts), testing::ExitedWithCode(all_refused), "^$");
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 1);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
