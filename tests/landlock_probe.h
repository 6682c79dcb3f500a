#pragma once

// Whether the kernel under the tests can confine a process with Landlock:
// qemu-user answers ENOSYS, a kernel built without it or with it off
// EOPNOTSUPP.

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Why not, or nothing if it can.
inline std::string why_landlock_is_missing() {
    if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1) return "";
    return std::string("the kernel cannot confine a process here (Landlock): ") + std::strerror(errno);
}

// Skips the test for the reason given, if any; where the machine is known
// to have Landlock, a skip would hide a lost test, so it fails.
#define SKIP_WITHOUT_LANDLOCK(reason)                                             \
    do {                                                                          \
        const std::string why = reason;                                           \
        if (!why.empty()) {                                                       \
            if (std::getenv("PREPROCESSORE_REQUIRE_LANDLOCK")) FAIL() << why;     \
            GTEST_SKIP() << why;                                                  \
        }                                                                         \
    } while (false)
