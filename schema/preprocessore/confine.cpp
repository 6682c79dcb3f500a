#include "confine.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "syscall_filter.h"

#include "sanitized.h"
#if PREPROCESSORE_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

// Landlock's rights newer than Debian 12's kernel headers, by the kernel's
// own names and values.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_FS_RESOLVE_UNIX
#define LANDLOCK_ACCESS_FS_RESOLVE_UNIX (1ULL << 16)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_UDP
#define LANDLOCK_ACCESS_NET_BIND_UDP (1ULL << 2)
#define LANDLOCK_ACCESS_NET_CONNECT_SEND_UDP (1ULL << 3)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef LANDLOCK_RESTRICT_SELF_TSYNC
#define LANDLOCK_RESTRICT_SELF_TSYNC (1U << 3)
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
    // EXECUTE to MAKE_SYM: every file operation.
    {1, {(LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - LANDLOCK_ACCESS_FS_EXECUTE, 0, 0}},
    {2, {LANDLOCK_ACCESS_FS_REFER, 0, 0}},  // links and renames across directories
    {3, {LANDLOCK_ACCESS_FS_TRUNCATE, 0, 0}},
    {4, {0, LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP, 0}},
    {5, {LANDLOCK_ACCESS_FS_IOCTL_DEV, 0, 0}},  // ioctl on devices it opens
    {6, {0, 0, LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL}},
    {9, {LANDLOCK_ACCESS_FS_RESOLVE_UNIX, 0, 0}},  // pathname Unix sockets
    {10, {0, LANDLOCK_ACCESS_NET_BIND_UDP | LANDLOCK_ACCESS_NET_CONNECT_SEND_UDP, 0}},
};

// From ABI 8, LANDLOCK_RESTRICT_SELF_TSYNC restricts every thread of the
// process at once.
constexpr long abi_restricting_every_thread = 8;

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

// What the kernel says of the process in /proc/self/status: its threads,
// and whether any signal has a handler (SigCgt).
struct process_status {
    long threads = 1;
    bool handlers = false;
};

// False where /proc cannot say, as in a root without it.
bool read_status(process_status& status) noexcept {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[4096];
    const ssize_t got = read(fd, text, sizeof text - 1);
    (void)close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    bool threads_read = false, handlers_read = false;
    for (const char* line = text; line != nullptr; line = std::strchr(line, '\n')) {
        if (*line == '\n') ++line;
        unsigned long long caught;
        if (std::sscanf(line, "Threads: %ld", &status.threads) == 1) threads_read = true;
        if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) {
            status.handlers = caught != 0;
            handlers_read = true;
        }
    }
    return threads_read && handlers_read;
}

// Without /proc: one thread, where nothing but the program is likely to
// run, and the handlers asked one signal at a time.
process_status status_without_proc() noexcept {
    process_status status;
    for (int signal = 1; signal < NSIG && !status.handlers; ++signal) {
        struct sigaction action;
        if (sigaction(signal, nullptr, &action) != 0) continue;
        status.handlers = (action.sa_flags & SA_SIGINFO) != 0 ||
                          (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
    }
    return status;
}

long landlock_abi() noexcept {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

// One thread always can; more, where Landlock restricts them all at once,
// or is not there to restrict any.
bool every_thread_restrictable(long threads) noexcept {
    if (threads == 1) return true;
    const long abi = landlock_abi();
    return abi < 1 || abi >= abi_restricting_every_thread;
}

}  // namespace

// Every right handled and no rule added, on every thread: none of them is
// left.
bool restrict_rights() noexcept {
    const long abi = landlock_abi();
    if (abi < 1) return false;
    const ruleset_attr attr = rights_known_to(abi);
    long ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    // The ruleset needs a descriptor of its own, which an inherited soft
    // open-file limit may leave none for: raised as far as the hard limit
    // allows, for it alone, since limit_descriptors lowers it next.
    rlimit descriptors;
    if (ruleset < 0 && errno == EMFILE && getrlimit(RLIMIT_NOFILE, &descriptors) == 0 &&
        descriptors.rlim_cur < descriptors.rlim_max) {
        const rlimit raised{descriptors.rlim_max, descriptors.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    }
    if (ruleset < 0) return false;
    const unsigned flags = abi >= abi_restricting_every_thread ? LANDLOCK_RESTRICT_SELF_TSYNC : 0;
    const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, flags) == 0;
    (void)close(static_cast<int>(ruleset));
    return restricted;
}

// Landlock alone leaves sockets, pipes and memory files to be made; one
// descriptor is all poll needs to be given.
bool limit_descriptors() noexcept {
    const rlimit one_descriptor{1, 1};
    return setrlimit(RLIMIT_NOFILE, &one_descriptor) == 0;
}

// In place, the copy writes only where it has read: nothing past the file's
// end at the start, unless the file grows meanwhile. Writing further, with
// the seek in place allows, could only grow a sparse file without end. A
// device is bounded by its size already, and a limit does not apply to it.
bool limit_file_size() noexcept {
    struct stat output;
    if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode)) return true;
    rlimit size;
    if (getrlimit(RLIMIT_FSIZE, &size) != 0) return false;
    const auto end = static_cast<rlim_t>(output.st_size);
    if (size.rlim_cur != RLIM_INFINITY && size.rlim_cur <= end) return true;
    // Past it, a write fails with EFBIG, reported as any failed write,
    // rather than the process being killed by SIGXFSZ.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bounded{end, end};
    return setrlimit(RLIMIT_FSIZE, &bounded) == 0;
}

bool confine(bool in_place) noexcept {
#if PREPROCESSORE_SANITIZED
    // Once confined, LeakSanitizer could not read /proc at exit.
    __lsan_do_leak_check();
#endif
    // In a program linked statically only its own code has run: exec left
    // it one thread and reset every handler. Only a dynamic loader runs a
    // preloaded library's code first, and only then is there anything to
    // ask, which costs a tenth of the start-up.
    process_status status;
    if (getauxval(AT_BASE) != 0 && !read_status(status)) status = status_without_proc();
    // A thread left unrestricted could do all the others may not.
    if (!every_thread_restrictable(status.threads)) return false;
    // Code that is not the program's runs in it: a thread a preloaded
    // library started, or a signal handler it installed.
    const bool hosting = status.threads > 1 || status.handlers;
    // Both Landlock and the filter ask that the process can gain no
    // privilege by execve; the filter sets that on every thread too.
    (void)prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    (void)restrict_rights();
    (void)limit_descriptors();
    if (in_place) (void)limit_file_size();
    // The sanitizers' runtime makes calls of its own at exit; so does
    // valgrind, which runs inside the process, all along: such builds and
    // runs go without the filter. It goes on every thread at once, or on
    // none.
#if PREPROCESSORE_SANITIZED
    (void)hosting;
#else
    if (!RUNNING_ON_VALGRIND) (void)filter_system_calls(in_place, hosting);
#endif
    return true;
}
