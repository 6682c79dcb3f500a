#pragma once

// Whether the kernel under the tests can confine a process: qemu-user runs
// neither Landlock nor seccomp filters for its guest (it answers ENOSYS or
// EINVAL, since a filter would bind qemu itself), and a kernel may be built
// without Landlock or have it off (EOPNOTSUPP).

#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "skip.h"

// Why not, or nothing if it can.
inline std::string why_landlock_is_missing() {
    if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1) return "";
    return std::string("the kernel cannot confine a process here (Landlock): ") + std::strerror(errno);
}

inline long landlock_abi() { return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION); }

#include "sanitized.h"

// Tried in a child, which an allow-everything filter leaves as it was.
// Tests and program are built alike, and a sanitized program goes without
// the filter, whose refusals the sanitizers' runtime would meet.
inline std::string why_filters_are_missing() {
#if PREPROCESSORE_SANITIZED
    return "built with AddressSanitizer, whose runtime makes calls a filter refuses";
#endif
    const pid_t child = fork();
    if (child == 0) {
        sock_filter allow{BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW};
        sock_fprog program{1, &allow};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(1);
        _exit(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "cannot try a filter";
    if (WEXITSTATUS(status) == 0) return "";
    return std::string("the kernel cannot filter system calls here (seccomp): ") + std::strerror(WEXITSTATUS(status));
}

// Confinement tests skip where the kernel cannot confine; CI, on a kernel
// that can, sets PREPROCESSORE_REQUIRE_CONFINEMENT.
#define SKIP_UNLESS_CONFINABLE(reason) SKIP_OR_FAIL(reason, "PREPROCESSORE_REQUIRE_CONFINEMENT")
