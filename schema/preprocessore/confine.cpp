#include "confine.h"

#include <cstdint>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "syscall_filter.h"

#if defined(__SANITIZE_ADDRESS__)
#define PREPROCESSORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PREPROCESSORE_SANITIZED 1
#endif
#endif
#if PREPROCESSORE_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

// The kernel's struct landlock_ruleset_attr up to its scopes; a kernel
// takes a shorter struct than its own, and an older one this whole, since
// the fields it does not know are 0.
struct ruleset_attr {
    std::uint64_t handled_access_fs, handled_access_net, scoped;
};

// The rights each Landlock ABI version brought, spelled out rather than
// taken from whatever a newer kernel accepts, as Landlock's maintainers
// advise: a right nobody has tried with the program could refuse what the
// copy needs. Versions 7 and 8 brought logging and thread flags, and 11
// fields that only quieten the audit log: none restricts.
constexpr struct {
    long abi;
    ruleset_attr rights;
} rights_by_abi[] = {
    {1, {(1ULL << 13) - 1, 0, 0}},  // EXECUTE to MAKE_SYM: every file operation
    {2, {1ULL << 13, 0, 0}},        // REFER: links and renames across directories
    {3, {1ULL << 14, 0, 0}},        // TRUNCATE
    {4, {0, 0b0011, 0}},            // TCP bind and connect
    {5, {1ULL << 15, 0, 0}},        // IOCTL_DEV: ioctl on devices it opens
    {6, {0, 0, 0b11}},              // abstract Unix sockets and signals outside it
    {9, {1ULL << 16, 0, 0}},        // RESOLVE_UNIX: pathname Unix sockets
    {10, {0, 0b1100, 0}},           // UDP bind, and connect or send
};

ruleset_attr rights_known_to(long abi) noexcept {
    ruleset_attr every{};
    for (const auto& [since, rights] : rights_by_abi) {
        if (since > abi) continue;
        every.handled_access_fs |= rights.handled_access_fs;
        every.handled_access_net |= rights.handled_access_net;
        every.scoped |= rights.scoped;
    }
    return every;
}

}  // namespace

// Every right handled and no rule added: none of them is left.
bool restrict_rights() noexcept {
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    const ruleset_attr attr = rights_known_to(abi);
    const long ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (ruleset < 0) return false;
    const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    (void)close(static_cast<int>(ruleset));
    return restricted;
}

// Landlock alone leaves sockets, pipes and memory files to be made; one
// descriptor is all poll needs to be given.
bool limit_descriptors() noexcept {
    const rlimit one_descriptor{1, 1};
    return setrlimit(RLIMIT_NOFILE, &one_descriptor) == 0;
}

bool confine([[maybe_unused]] bool in_place) noexcept {
#if PREPROCESSORE_SANITIZED
    // Once confined, LeakSanitizer could not read /proc at exit.
    __lsan_do_leak_check();
#endif
    // Both Landlock and the filter ask that the process can gain no
    // privilege by execve.
    const bool unprivileged = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    const bool restricted = restrict_rights();
    const bool limited = limit_descriptors();
#if PREPROCESSORE_SANITIZED
    // The sanitizers' runtime makes calls of its own at exit; so does
    // valgrind, which runs inside the process, all along: such builds and
    // runs go without the filter.
    const bool filtered = true;
#else
    const bool filtered = RUNNING_ON_VALGRIND || filter_system_calls(in_place);
#endif
    return unprivileged && restricted && limited && filtered;
}
