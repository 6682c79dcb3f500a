// Each layer of the confinement refuses, on its own, what it is there for,
// as a process taken over by its input would try it; the whole leaves the
// process its standard streams.

#include "confine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "build_paths.h"
#include "confinement_probe.h"
#include "syscall_filter.h"

namespace {

// One thing a confined process must not do: `attempt` returns -1 with
// errno set when refused; `since` is the Landlock ABI that refuses it.
struct Attempt {
    const char* what;
    std::function<long long()> attempt;
    std::vector<int> errors;  // the refusals expected; none: it must succeed
    long since = 0;
};

// What a child that met every attempt as expected exits with: not 0, which
// a child that ran on past its attempts would give.
constexpr int all_refused = 42;

// In the forked child of a death test: takes on `layer`, then makes every
// attempt, writing one line to standard error (write alone: stdio could
// need a refused call) for each that ends otherwise than expected.
[[noreturn]] void confined(const std::function<bool()>& layer, const std::vector<Attempt>& attempts) {
    // Asked before the layer, which may refuse the question.
    const long abi = landlock_abi();
    // What Landlock and the filter need, unless privileged.
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (!layer()) {
        (void)!write(STDERR_FILENO, "not confined\n", 13);
        std::_Exit(1);
    }
    int allowed = 0;
    for (const Attempt& a : attempts) {
        if (a.since > abi) continue;
        const long long result = a.attempt();
        const int error = errno;
        bool expected = a.errors.empty() && result >= 0;
        for (const int e : a.errors) expected = expected || (result == -1 && error == e);
        if (expected) continue;
        char line[200];
        const int length = std::snprintf(line, sizeof line, "%s: %s\n", a.what,
                                         result == -1 ? std::strerror(error) : "allowed");
        if (length < 0) continue;
        (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(length));
        ++allowed;
    }
    std::_Exit(allowed == 0 ? all_refused : 1);
}

// Says which attempts the child passes over, since this kernel's Landlock
// is older than the right that refuses them.
void say_what_is_not_tried(const std::vector<Attempt>& attempts) {
    const long abi = landlock_abi();
    for (const Attempt& a : attempts) {
        if (a.since > abi)
            std::cout << "not tried: " << a.what << ", refused from Landlock ABI " << a.since << "; this kernel has "
                      << abi << "\n";
    }
}

// A Unix socket address: a path, or an abstract name, which starts with a
// NUL byte.
sockaddr_un unix_address(const std::string& name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path + (abstract ? 1 : 0), name.c_str(), sizeof address.sun_path - 2);
    return address;
}

int listening_unix_socket(const std::string& name, bool abstract) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unix_address(name, abstract);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) return -1;
    return fd;
}

long bind_to_path(int fd, const std::string& path) {
    const sockaddr_un address = unix_address(path, false);
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

long connect_to(int fd, const std::string& name, bool abstract) {
    const sockaddr_un address = unix_address(name, abstract);
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

long bind_to_loopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// Let through, it would fail otherwise (nothing listens at port 9), and so
// be told from Landlock's refusal.
long connect_to_loopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

class Confinement : public testing::Test {
protected:
    std::string dir = scratch_parent + "/confined-XXXXXX", file;

    void SetUp() override {
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        file = dir + "/file";
        write_contents("kept");
    }
    void TearDown() override {
        for (const char* name : {"/file", "/renamed", "/made", "/link", "/socket", "/sub/link", "/sub", "/node",
                                 "/bound"}) {
            const std::string path = dir + name;
            unlink(path.c_str());
            rmdir(path.c_str());
        }
        rmdir(dir.c_str());
    }
    void write_contents(const std::string& contents) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        close(fd);
    }
    std::string contents() {
        char buffer[64];
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = read(fd, buffer, sizeof buffer);
        close(fd);
        return got < 0 ? "" : std::string(buffer, static_cast<std::size_t>(got));
    }
};

TEST_F(Confinement, LandlockLeavesNoFileToChangeOpenOrRunAndNoPeerToReach) {
    SKIP_UNLESS_CONFINABLE(why_landlock_is_missing());
    const std::string made = dir + "/made", renamed = dir + "/renamed", link = dir + "/link", sub = dir + "/sub",
                      node = dir + "/node";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    const int bound = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bound before, so that connecting asks for the right to connect alone,
    // not to bind as well.
    const int udp_client = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind_to_loopback(udp_client), 0);
    // Made before the restriction, as descriptors the program could inherit.
    const std::string abstract_name = "preprocessore-test-" + std::to_string(getpid());
    const int server = listening_unix_socket(dir + "/socket", false);
    const int abstract_server = listening_unix_socket(abstract_name, true);
    ASSERT_GE(server, 0);
    ASSERT_GE(abstract_server, 0);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int abstract_client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int tcp_client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const pid_t outside = getpid();
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    const std::vector<int> refused = {EACCES, EPERM};
    const std::vector<Attempt> attempts = {
        {"mkdir", [&] { return long{mkdir(made.c_str(), 0700)}; }, refused},
        {"unlink", [&] { return long{unlink(file.c_str())}; }, refused},
        {"rename", [&] { return long{rename(file.c_str(), renamed.c_str())}; }, refused},
        {"symlink", [&] { return long{symlink(file.c_str(), link.c_str())}; }, refused},
        {"open", [&] { return long{open(file.c_str(), O_RDONLY)}; }, refused},
        {"open for writing", [&] { return long{open(file.c_str(), O_WRONLY)}; }, refused},
        {"make a regular file", [&] { return long{open(made.c_str(), O_WRONLY | O_CREAT, 0600)}; }, refused},
        {"read a directory", [&] { return long{open(dir.c_str(), O_RDONLY | O_DIRECTORY)}; }, refused},
        {"remove a directory", [&] { return long{rmdir(sub.c_str())}; }, refused},
        // Let through, these would work as root; as a user they would fail
        // with EPERM, not Landlock's EACCES.
        {"make a character device", [&] { return long{mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3))}; }, {EACCES}},
        {"make a block device", [&] { return long{mknod(node.c_str(), S_IFBLK | 0600, makedev(7, 0))}; }, {EACCES}},
        {"make a FIFO", [&] { return long{mkfifo(node.c_str(), 0600)}; }, refused},
        {"make a socket file", [&] { return bind_to_path(bound, dir + "/bound"); }, refused},
        // Landlock answers a link across directories it may not refer with
        // EXDEV; with no rule, the right to make the file refuses it too.
        {"link across directories", [&] { return long{::link(file.c_str(), (sub + "/link").c_str())}; }, {EXDEV, EACCES}, 2},
        {"execve", [&] { return long{execve("/bin/true", argv, environ)}; }, refused},
        {"truncate", [&] { return long{truncate(file.c_str(), 0)}; }, refused, 3},
        {"TCP bind", [&] { return bind_to_loopback(tcp); }, refused, 4},
        {"TCP connect", [&] { return connect_to_loopback(tcp_client); }, refused, 4},
        {"kill outside", [&] { return long{kill(outside, 0)}; }, {EPERM}, 6},
        {"abstract connect", [&] { return connect_to(abstract_client, abstract_name, true); }, {EPERM}, 6},
        {"pathname connect", [&] { return connect_to(client, dir + "/socket", false); }, refused, 9},
        {"UDP bind", [&] { return bind_to_loopback(udp); }, refused, 10},
        {"UDP connect", [&] { return connect_to_loopback(udp_client); }, refused, 10},
    };
    EXPECT_EXIT(confined(restrict_rights, attempts), testing::ExitedWithCode(all_refused), "^$");
    say_what_is_not_tried(attempts);
    struct stat status;
    EXPECT_EQ(contents(), "kept") << "the file changed";
    EXPECT_NE(stat(made.c_str(), &status), 0) << "a directory was made";
    for (const int fd : {server, abstract_server, client, abstract_client, tcp, tcp_client, udp, udp_client, bound})
        close(fd);
}

// The ruleset needs a descriptor of its own: an inherited soft limit of 0
// is raised for it, where the hard limit allows.
TEST_F(Confinement, LandlockHoldsUnderAnInheritedDescriptorLimitOf0) {
    SKIP_UNLESS_CONFINABLE(why_landlock_is_missing());
    const std::string made = dir + "/made";
    const std::vector<Attempt> attempts = {
        {"mkdir", [&] { return long{mkdir(made.c_str(), 0700)}; }, {EACCES, EPERM}},
    };
    const auto layer = [] {
        rlimit soft_none;
        getrlimit(RLIMIT_NOFILE, &soft_none);
        soft_none.rlim_cur = 0;
        return setrlimit(RLIMIT_NOFILE, &soft_none) == 0 && restrict_rights();
    };
    EXPECT_EXIT(confined(layer, attempts), testing::ExitedWithCode(all_refused), "^$");
}

// What Landlock and the limit leave to a process whose filter was refused,
// as the README says: file attributes by name, executable memory, and a
// new descriptor 0 once standard input is closed.
TEST_F(Confinement, WithoutTheFilterTheOtherLayersLeaveWhatTheReadmeSays) {
    SKIP_UNLESS_CONFINABLE(why_landlock_is_missing());
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    const std::vector<Attempt> attempts = {
        {"chmod", [&] { return long{chmod(file.c_str(), 0640)}; }, {}},
        {"utimes", [&] { return long{utimensat(AT_FDCWD, file.c_str(), nullptr, 0)}; }, {}},
        {"executable memory", [&] { return long{mprotect(page, 4096, PROT_READ | PROT_EXEC)}; }, {}},
        {"close of standard input", [] { return long{close(STDIN_FILENO)}; }, {}},
        {"a memory file as descriptor 0", [] { return syscall(SYS_memfd_create, "x", 0) == 0 ? 0L : -1L; }, {}},
    };
    const auto layers = [] { return restrict_rights() && limit_descriptors(); };
    EXPECT_EXIT(confined(layers, attempts), testing::ExitedWithCode(all_refused), "^$");
    munmap(page, 4096);
}

TEST_F(Confinement, TheLimitLeavesNoWayToMakeADescriptor) {
    const std::vector<Attempt> attempts = {
        {"open", [&] { return long{open(file.c_str(), O_RDONLY)}; }, {EMFILE}},
        {"socket", [] { return long{socket(AF_INET, SOCK_DGRAM, 0)}; }, {EMFILE}},
        {"unix socket", [] { return long{socket(AF_UNIX, SOCK_STREAM, 0)}; }, {EMFILE}},
    };
    EXPECT_EXIT(confined(limit_descriptors, attempts), testing::ExitedWithCode(all_refused), "^$");
}

// In place, the output cannot grow past its size at the start, where a
// seek forward and a write would make a sparse file without end.
TEST_F(Confinement, InPlaceTheFileCannotGrow) {
    // qemu-user, which runs no filter, does not write as the kernel would
    // under the limit either.
    SKIP_UNLESS_CONFINABLE(why_filters_are_missing());
    const int output = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    const std::vector<Attempt> attempts = {
        {"write within", [] { return long{pwrite(STDOUT_FILENO, "K", 1, 0)}; }, {}},
        {"write past the end", [] { return long{pwrite(STDOUT_FILENO, "+", 1, 4)}; }, {EFBIG}},
        {"write far past the end", [] { return long{pwrite(STDOUT_FILENO, "+", 1, off_t{1} << 40)}; }, {EFBIG}},
    };
    const auto layer = [&] { return dup2(output, STDOUT_FILENO) == STDOUT_FILENO && limit_file_size(); };
    EXPECT_EXIT(confined(layer, attempts), testing::ExitedWithCode(all_refused), "^$");
    EXPECT_EQ(contents(), "Kept") << "the file grew, or was not written";
    close(output);
}

TEST_F(Confinement, TheFilterLeavesNothingButTheStreams) {
    SKIP_UNLESS_CONFINABLE(why_filters_are_missing());
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    // Non-blocking, so that a read let through fails the test, not hangs it.
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    const int output = open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    char typed = 'x';
    // The first descriptor beyond the streams, as a parent may leave one.
    constexpr int inherited = 3;
    const std::vector<int> refused = {ENOSYS};
    pollfd writable{STDOUT_FILENO, POLLOUT, 0};
    const timespec moment{0, 1'000'000};
    const std::vector<Attempt> attempts = {
        {"TIOCSTI", [&] { return long{ioctl(terminal, TIOCSTI, &typed)}; }, refused},
        {"ftruncate of standard output", [] { return long{ftruncate(STDOUT_FILENO, 0)}; }, refused},
        {"close of standard input", [] { return long{close(STDIN_FILENO)}; }, refused},
        {"socket", [] { return long{socket(AF_INET, SOCK_DGRAM, 0)}; }, refused},
        {"unix socket", [] { return long{socket(AF_UNIX, SOCK_STREAM, 0)}; }, refused},
        {"memfd_create", [] { return syscall(SYS_memfd_create, "x", 0); }, refused},
        {"io_uring_setup", [] { return syscall(SYS_io_uring_setup, 1, nullptr); }, refused},
        {"open", [&] { return long{open(file.c_str(), O_RDONLY)}; }, refused},
        {"write to an inherited descriptor", [&] { return long{write(inherited, "x", 1)}; }, refused},
        {"read from another descriptor", [&] { return long{read(ends[0], &typed, 1)}; }, refused},
        {"read from standard output", [&] { return long{read(STDOUT_FILENO, &typed, 1)}; }, refused},
        {"fcntl of standard output", [] { return long{fcntl(STDOUT_FILENO, F_GETFL)}; }, refused},
        {"prctl", [] { return long{prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0)}; }, refused},
        {"seek of standard output", [] { return lseek(STDOUT_FILENO, 1, SEEK_CUR); }, refused},
        // Waits and sleeps the C library does not make in this build.
#ifdef SYS_nanosleep
        {"the older sleep", [&] { return syscall(SYS_nanosleep, &moment, nullptr); }, refused},
#endif
#if defined(SYS_poll) && defined(SYS_ppoll)
        {"ppoll, where poll is the wait", [&] { return syscall(SYS_ppoll, &writable, 1, nullptr, nullptr, 8); }, refused},
#endif
#ifdef SYS_ppoll_time64
        {"ppoll in 64-bit time", [&] { return syscall(SYS_ppoll_time64, &writable, 1, nullptr, nullptr, 8); }, refused},
#endif
        // What only code not the program's needs: a thread's start and end, a
        // handler's return (which, let through here, would crash the child).
        {"rseq", [] { return syscall(SYS_rseq, nullptr, 0, 0, 0); }, refused},
        {"exit of the thread", [] { return syscall(SYS_exit, 0); }, refused},
        {"rt_sigreturn", [] { return syscall(SYS_rt_sigreturn); }, refused},
        // What the copy does.
        {"poll", [&] { return long{poll(&writable, 1, -1)}; }, {}},
        {"sleep", [&] { return long{nanosleep(&moment, nullptr)}; }, {}},
        {"write to standard output", [] { return long{write(STDOUT_FILENO, "+", 1)}; }, {}},
        {"write to standard error", [] { return long{write(STDERR_FILENO, "", 0)}; }, {}},
        {"close of standard output", [] { return long{close(STDOUT_FILENO)}; }, {}},
    };
    const auto layer = [&] {
        return dup2(output, STDOUT_FILENO) == STDOUT_FILENO && dup2(ends[1], inherited) == inherited &&
               filter_system_calls(false, false);
    };
    EXPECT_EXIT(confined(layer, attempts), testing::ExitedWithCode(all_refused), "^$");
    EXPECT_EQ(contents(), "kept+") << "standard output was truncated, or not written";
    for (const int fd : {terminal, ends[0], ends[1], output}) close(fd);
}

// In place, the copy passes over blocks it need not write: standard output
// moves forward, never back to bytes before it.
TEST_F(Confinement, TheInPlaceFilterSeeksOnlyForward) {
    SKIP_UNLESS_CONFINABLE(why_filters_are_missing());
    const int output = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    const std::vector<int> refused = {ENOSYS};
    const std::vector<Attempt> attempts = {
        {"forward", [] { return lseek(STDOUT_FILENO, 2, SEEK_CUR); }, {}},
        {"backward", [] { return lseek(STDOUT_FILENO, -1, SEEK_CUR); }, refused},
        {"to the start", [] { return lseek(STDOUT_FILENO, 0, SEEK_SET); }, refused},
        {"to the end", [] { return lseek(STDOUT_FILENO, 0, SEEK_END); }, refused},
        {"a backward step as large as can be", [] { return lseek(STDOUT_FILENO, std::numeric_limits<off_t>::min() + 1, SEEK_CUR); },
         refused},
        {"standard input", [] { return lseek(STDIN_FILENO, 1, SEEK_CUR); }, refused},
        {"write after the step", [] { return long{write(STDOUT_FILENO, "+", 1)}; }, {}},
        // 6 GiB: a 64-bit step whose low word alone would look negative.
        {"forward past 4 GiB", [] { return lseek(STDOUT_FILENO, off_t{6} << 30, SEEK_CUR) < 0 ? -1L : 0L; }, {}},
    };
    const auto layer = [&] { return dup2(output, STDOUT_FILENO) == STDOUT_FILENO && filter_system_calls(true, false); };
    EXPECT_EXIT(confined(layer, attempts), testing::ExitedWithCode(all_refused), "^$");
    EXPECT_EQ(contents(), "ke+t") << "the step did not land where it should";
    close(output);
}

#if defined(__x86_64__)
// The same kernel takes i386's calls and x32's numbers, through which a
// filter that looked at the number alone, or at its low bits, could be
// walked around.
[[noreturn]] void write_as_i386() {
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (!filter_system_calls(false, false)) std::_Exit(1);
    long result = 4;  // write on i386: to standard error, one byte
    asm volatile("int $0x80" : "+a"(result) : "b"(STDERR_FILENO), "c"("x"), "d"(1) : "memory");
    std::_Exit(0);
}

TEST_F(Confinement, TheFilterFencesOffOtherArchitectures) {
    SKIP_UNLESS_CONFINABLE(why_filters_are_missing());
    EXPECT_EXIT(write_as_i386(), testing::KilledBySignal(SIGSYS), "^$");
    constexpr long x32 = 0x40000000;
    const std::vector<Attempt> attempts = {
        {"x32 write", [] { return syscall(x32 | SYS_write, STDERR_FILENO, "x", 1); }, {ENOSYS}},
    };
    EXPECT_EXIT(confined([] { return filter_system_calls(false, false); }, attempts), testing::ExitedWithCode(all_refused),
                "^$");
}
#endif

// Every layer at once, as the program takes them: its streams still work,
// and a copy that is not in place cannot seek.
[[noreturn]] void write_confined(int out) {
    if (dup2(out, STDOUT_FILENO) != STDOUT_FILENO || !confine(false)) std::_Exit(1);
    const bool seek_refused = lseek(STDOUT_FILENO, 0, SEEK_CUR) == -1 && errno == ENOSYS;
    std::_Exit(write(STDOUT_FILENO, "x", 1) == 1 && seek_refused ? all_refused : 1);
}

TEST(WhollyConfined, KeepsItsStreams) {
    SKIP_UNLESS_CONFINABLE(why_landlock_is_missing() + why_filters_are_missing());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EXIT(write_confined(ends[1]), testing::ExitedWithCode(all_refused), "^$");
    char byte = 0;
    EXPECT_EQ(read(ends[0], &byte, 1), 1);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
