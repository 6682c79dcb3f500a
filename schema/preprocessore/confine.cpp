#include "confine.h"

#include <cstdint>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define PREPROCESSORE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PREPROCESSORE_LEAK_CHECKED 1
#endif
#endif
#if PREPROCESSORE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The rights that kernels newer than Debian 12's headers know, each with
// the Landlock ABI version that brought it.
constexpr std::uint64_t access_fs_refer = 1ULL << 13;             // 2
constexpr std::uint64_t access_fs_truncate = 1ULL << 14;          // 3
constexpr std::uint64_t access_net_bind_tcp = 1ULL << 0;          // 4
constexpr std::uint64_t access_net_connect_tcp = 1ULL << 1;       // 4
constexpr std::uint64_t access_fs_ioctl_dev = 1ULL << 15;         // 5
constexpr std::uint64_t scope_abstract_unix_socket = 1ULL << 0;   // 6
constexpr std::uint64_t scope_signal = 1ULL << 1;                 // 6

// The kernel's struct landlock_ruleset_attr as of ABI 6. An older kernel
// takes it whole, since the fields it does not know are 0.
struct ruleset_attr {
    std::uint64_t handled_access_fs, handled_access_net, scoped;
};

// Every right the kernel's ABI knows, handled, so that with no rule added
// none is allowed; a newer kernel confines more.
ruleset_attr every_right(long abi) noexcept {
    ruleset_attr attr{};
    attr.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // 1: EXECUTE to MAKE_SYM
    if (abi >= 2) attr.handled_access_fs |= access_fs_refer;
    if (abi >= 3) attr.handled_access_fs |= access_fs_truncate;
    if (abi >= 4) attr.handled_access_net = access_net_bind_tcp | access_net_connect_tcp;
    if (abi >= 5) attr.handled_access_fs |= access_fs_ioctl_dev;
    if (abi >= 6) attr.scoped = scope_abstract_unix_socket | scope_signal;
    return attr;
}

}  // namespace

bool confine() noexcept {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    const ruleset_attr attr = every_right(abi);
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (ruleset < 0) return false;
#if PREPROCESSORE_LEAK_CHECKED
    // Once confined, LeakSanitizer could not read /proc at exit.
    __lsan_do_leak_check();
#endif
    // Landlock asks that the process can gain no privilege by execve.
    const bool restricted = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                            syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    (void)close(static_cast<int>(ruleset));
    if (!restricted) return false;
    // Landlock alone leaves sockets: a UDP sendto, a connect to a path.
    const rlimit one_descriptor{1, 1};
    return setrlimit(RLIMIT_NOFILE, &one_descriptor) == 0;
}
