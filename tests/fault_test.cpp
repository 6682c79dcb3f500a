// Faults that a filter meets in a pipeline, made real: by the system where it
// can, by strace's injection where it cannot.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "block_size.h"
#include "child_process.h"
#include "diagnostics.h"
#include "fixtures.h"
#include "confinement_probe.h"
#include "loop_device.h"
#include "mapping.h"

namespace {

using namespace std::chrono_literals;

// A scratch directory with the input as a file and room for an output file.
struct Scratch {
    std::string dir, input, output, trace;
    std::vector<int> fds;
    std::vector<std::string> mounts;  // unmounted, then removed, after the files
    std::unique_ptr<LoopDevice> loop;  // over the output file, where a row asks for one

    Scratch() {
        std::string name = scratch_parent + "/fault-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
        dir = name;
        input = dir + "/input";
        output = dir + "/output";
        trace = dir + "/trace";
    }
    ~Scratch() {
        for (int fd : fds) close(fd);
        loop.reset();
        for (const std::string& path : {input, output, trace}) unlink(path.c_str());
        for (const std::string& mount : mounts) {
            umount2(mount.c_str(), MNT_DETACH);
            rmdir(mount.c_str());
        }
        rmdir(dir.c_str());
    }
    // A fresh tmpfs at DIR/NAME, or false where mounting is not allowed.
    bool mount_tmpfs(const std::string& name) {
        const std::string at = dir + "/" + name;
        if (mkdir(at.c_str(), 0700) != 0) throw std::runtime_error("mkdir " + at);
        if (mount("preprocessore-test", at.c_str(), "tmpfs", 0, "size=16m") != 0) {
            rmdir(at.c_str());
            return false;
        }
        mounts.push_back(at);
        return true;
    }
    int open(const std::string& path, int flags) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot open " + path);
        fds.push_back(fd);
        return fd;
    }
    // A pipe whose reading end is already closed.
    int pipe_without_reader() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
        close(ends[0]);
        fds.push_back(ends[1]);
        return ends[1];
    }
};

// Runs the filter under strace, logging the traced calls to `log` for the
// test to see that the fault was really made.
void under_strace(Launch& launch, const std::string& log, const std::vector<std::string>& options) {
    launch.command = {strace_path, "-o", log};
    launch.command.insert(launch.command.end(), options.begin(), options.end());
    launch.command.insert(launch.command.end(), program_command.begin(), program_command.end());
    // LeakSanitizer cannot work in a process that is already being traced.
    launch.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
}

// Why strace cannot make faults here, or nothing if it can: it may be
// missing, or refused the ptrace it needs, as in some containers.
std::string why_strace_cannot_run() {
    static const std::string reason = []() -> std::string {
        if (strace_path.empty()) return "strace is not installed";
        Launch probe;
        under_strace(probe, "/dev/null", {});
        const Outcome outcome = run(probe);
        if (outcome.exit_code == 0) return "";
        return "strace cannot trace here: " + outcome.err.substr(0, outcome.err.find('\n'));
    }();
    return reason;
}

// Fault tests skip where strace cannot run; CI, which installs it, sets
// PREPROCESSORE_REQUIRE_STRACE.
#define SKIP_WITHOUT_STRACE() SKIP_OR_FAIL(why_strace_cannot_run(), "PREPROCESSORE_REQUIRE_STRACE")

// The program may run under qemu-user, which runs neither Landlock nor
// seccomp filters for it, where the tests do not.
std::string why_the_program_cannot_be_confined() {
    if (program_command.size() > 1)
        return "the program runs under " + program_command.front() + ", which confines nothing";
    return why_landlock_is_missing() + why_filters_are_missing();
}

void input_from_file(Launch& launch, Scratch& scratch) {
    launch.in = Stream::from(scratch.open(scratch.input, O_RDONLY));
}

// Replaces the run's input, in the input file too.
void use_input(Launch& launch, Scratch& scratch, std::string input) {
    launch.input = std::move(input);
    write_file(scratch.input, launch.input);
}

// The output file made to hold the input and opened with `flags`: for runs
// whose standard input and output are one file, as `< f >> f` makes them.
// A program that reads back its output must not fill the disk.
void limit_file_size(Launch& launch) {
    launch.in_child = [limit = 2 * launch.input.size()] {
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_IGN);
    };
}

int output_holding_input(Launch& launch, Scratch& scratch, int flags) {
    write_file(scratch.output, launch.input);
    limit_file_size(launch);
    return scratch.open(scratch.output, flags);
}

// Standard input reads that file, and standard output is a second open of it
// with `output_flags`.
void reading_and_writing_one_file(Launch& launch, Scratch& scratch, int output_flags) {
    launch.in = Stream::from(output_holding_input(launch, scratch, O_RDONLY));
    launch.out = Stream::from(scratch.open(scratch.output, output_flags));
}

// Wires `stream` to `path` opened O_DIRECT, or skips the test where the file
// system refuses that.
void open_direct(Scratch& scratch, const std::string& path, int flags, Stream& stream) {
    const int fd = ::open(path.c_str(), flags | O_DIRECT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EINVAL) {
        GTEST_SKIP() << "the file system under " << scratch.dir << " refuses O_DIRECT";
    }
    if (fd < 0) throw std::runtime_error("cannot open " + path + " O_DIRECT");
    scratch.fds.push_back(fd);
    stream = Stream::from(fd);
}

// Standard input O_DIRECT, from a file of `size` bytes.
template <std::size_t size>
void direct_input(Launch& launch, Scratch& scratch) {
    use_input(launch, scratch, mixed_text(size, 3));
    open_direct(scratch, scratch.input, O_RDONLY, launch.in);
}

// The program's bytes written so far, once it has started writing output.
bool has_written(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    long long count = 0;
    while (io >> field >> count) {
        if (field == "wchar:") return count > 0;
    }
    return false;
}

void output_to_file(Launch& launch, Scratch& scratch) {
    launch.out = Stream::from(scratch.open(scratch.output, O_WRONLY | O_CREAT | O_TRUNC));
}

// strace makes `call` on `path` fail as `injection` says.
void inject(Launch& launch, const Scratch& scratch, const std::string& path, const std::string& call,
            const std::string& injection) {
    under_strace(launch, scratch.trace, {"-P", path, "-e", "trace=" + call, "-e", "inject=" + call + ":" + injection});
}

// Both streams are files, and every other read and write on them fails with
// `error`, which the program must ride out.
void fail_every_other_read_and_write(Launch& launch, Scratch& scratch, const std::string& error) {
    input_from_file(launch, scratch);
    output_to_file(launch, scratch);
    under_strace(launch, scratch.trace, {"-P", scratch.input, "-P", scratch.output, "-e", "trace=read,write",
                                   "-e", "inject=read:error=" + error + ":when=1+2",
                                   "-e", "inject=write:error=" + error + ":when=1+2"});
}

// A non-blocking standard input whose writer pauses long enough that even an
// emulated program on a loaded machine waits for it, meeting EAGAIN.
void slow_nonblocking_input(Launch& launch, Scratch& scratch) {
    use_input(launch, scratch, mixed_text(256 * 1024, 13));
    launch.nonblocking_in = true;
    launch.pieces = {16 * 1024};
    launch.pause = 20ms;
}

void direct_output(Launch& launch, Scratch& scratch) {
    open_direct(scratch, scratch.output, O_WRONLY | O_CREAT | O_TRUNC, launch.out);
}

// The three ways one file can be both standard input and output.
void appending(Launch& l, Scratch& s) { reading_and_writing_one_file(l, s, O_WRONLY | O_APPEND); }
void one_open_file(Launch& l, Scratch& s) { l.in = l.out = Stream::from(output_holding_input(l, s, O_RDWR)); }
void in_place(Launch& l, Scratch& s) { reading_and_writing_one_file(l, s, O_WRONLY); }

// A loop device over the output file, which holds the input, opened for
// both streams, with standard output seeked to `ahead`; skipped where the
// machine has no loop devices, or no sysfs to map them.
void on_a_loop_device(Launch& l, Scratch& s, off_t ahead) {
    if (!why_sysfs_is_missing().empty()) GTEST_SKIP() << why_sysfs_is_missing();
    const int backing = output_holding_input(l, s, O_RDWR);
    s.loop = std::make_unique<LoopDevice>(backing);
    if (!s.loop->why_not.empty()) GTEST_SKIP() << s.loop->why_not;
    l.in = Stream::from(s.open(s.loop->path, O_RDONLY));
    l.out = Stream::from(s.open(s.loop->path, O_WRONLY));
    lseek(l.out.fd, ahead, SEEK_SET);
}
void device_in_place(Launch& l, Scratch& s) { on_a_loop_device(l, s, 0); }
void device_output_ahead(Launch& l, Scratch& s) { on_a_loop_device(l, s, 4096); }
void output_ahead(Launch& l, Scratch& s) {
    in_place(l, s);
    lseek(l.out.fd, 4096, SEEK_SET);
}

// The output as the program left it: what a loop device holds is flushed
// to its file first.
std::string output_now(const Scratch& s) {
    if (s.loop) fsync(s.loop->fd);
    return read_file(s.output);
}

// A program that reads back what it writes would loop for ever on a pipe:
// some bytes wait in it, and the run has seconds of processor time, and
// seconds more in all, since through a terminal it would soon block on its
// own full output instead.
void bytes_waiting(Launch& launch, int fd) {
    if (write(fd, "loop\n", 5) != 5) throw std::runtime_error("write");
    launch.in_child = [] {
        const rlimit seconds{5, 5};
        setrlimit(RLIMIT_CPU, &seconds);
        alarm(10);
    };
}

// Both ends of one pipe: standard input its reading end, output its writing end.
void one_pipe(Launch& l, Scratch& s) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    s.fds.insert(s.fds.end(), {ends[0], ends[1]});
    l.in = Stream::from(ends[0]);
    l.out = Stream::from(ends[1]);
    bytes_waiting(l, ends[1]);
}

// What is written on standard output comes back on standard input, through
// sockets or a terminal, with bytes already waiting to be read.

// The guard asks the kernel's socket diagnostics for a Unix socket's peer,
// through a netlink socket that qemu-user cannot pass on.
#define SKIP_UNDER_AN_EMULATOR()                                                                             \
    do {                                                                                                     \
        if (program_command.size() > 1)                                                                      \
            GTEST_SKIP() << "the program runs under " << program_command.front()                            \
                         << ", which passes on no socket diagnostics";                                       \
    } while (false)

void a_socket_pair_end_to_end(Launch& l, Scratch& s) {
    SKIP_UNDER_AN_EMULATOR();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
    s.fds.insert(s.fds.end(), {ends[0], ends[1]});
    l.in = Stream::from(ends[0]);
    l.out = Stream::from(ends[1]);
    bytes_waiting(l, ends[1]);
}

void a_unix_datagram_socket_connected_to_itself(Launch& l, Scratch& s) {
    SKIP_UNDER_AN_EMULATOR();
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    s.fds.push_back(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", s.dir.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect a socket to itself");
    unlink(address.sun_path);
    l.in = l.out = Stream::from(fd);
    bytes_waiting(l, fd);
}

// A socket bound to the loopback address; -1 where there is none. Where it
// is down, as without a network, connecting to it fails.
int loopback_socket(Scratch& s, int type, sockaddr_in& address) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    s.fds.push_back(fd);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return fd;
}

void a_udp_socket_connected_to_itself(Launch& l, Scratch& s) {
    sockaddr_in address;
    const int fd = loopback_socket(s, SOCK_DGRAM, address);
    if (fd < 0) GTEST_SKIP() << "no loopback address here: " << std::strerror(errno);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        GTEST_SKIP() << "no loopback network here: " << std::strerror(errno);
    l.in = l.out = Stream::from(fd);
    bytes_waiting(l, fd);
}

void both_ends_of_a_tcp_connection(Launch& l, Scratch& s) {
    sockaddr_in address;
    const int listener = loopback_socket(s, SOCK_STREAM, address);
    if (listener < 0) GTEST_SKIP() << "no loopback address here: " << std::strerror(errno);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    s.fds.push_back(client);
    if (listen(listener, 1) != 0) throw std::runtime_error("listen");
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        GTEST_SKIP() << "no loopback network here: " << std::strerror(errno);
    const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    s.fds.push_back(accepted);
    l.in = Stream::from(accepted);
    l.out = Stream::from(client);
    bytes_waiting(l, client);
}

// A pseudo-terminal's master or slave as each stream, its slave echoing as
// a new one does, with bytes waiting where the output writes.
void a_terminal(Launch& l, Scratch& s, bool reading_master, bool writing_master) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("posix_openpt");
    s.fds.push_back(master);
    const int slave = s.open(ptsname(master), O_RDWR | O_NOCTTY);
    const int out = writing_master ? master : slave;
    l.in = Stream::from(reading_master ? master : slave);
    l.out = Stream::from(out);
    bytes_waiting(l, out);
}

// A way of wiring the streams, by name, for the tables below.
struct Wiring {
    const char* name;
    void (*make)(Launch&, Scratch&);
};

enum class Kept {
    nothing,
    prefix,
    everything,
    untouched,  // the output file, made to hold the input, still holds it as it was
};

// One row of the table, written with designated initializers: what a row
// leaves out is a clean run of a small input.
struct Fault {
    std::string name;
    std::function<void(Launch&, Scratch&)> make;
    int exit_code = 0;                 // -1 when killed by `signal`
    int signal = 0;
    std::string diagnostic = "";       // all of standard error, where the test can see it
    Kept kept = Kept::everything;
    const char* trace_shows = nullptr; // a pattern strace's log must match, if strace makes the fault
    bool needs_confinement = false;
    std::function<void(const Scratch&)> afterwards = nullptr;  // further checks, if any
    std::size_t input_size = 64 << 10; // of the mixed text fed, unless the row gives its own
};

void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

// One line of /proc/PID/FILE that starts with `key`, or nothing.
std::string proc_line(pid_t pid, const char* file, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key)) return line;
    }
    return "";
}

// The program confines itself before its first read; where the kernel
// refuses a layer, it runs as it would without that layer, silently.
void add_confinement_rows(std::vector<Fault>& faults) {
    faults.push_back({.name = "confined_before_the_first_read",
                      .make = [](Launch& l, Scratch& s) {
                          use_input(l, s, "Name: alpha_1\n");
                          under_strace(l, s.trace, {"-e", "trace=landlock_restrict_self,prlimit64,?setrlimit,seccomp,read"});
                      },
                      .trace_shows =
                      R"(landlock_restrict_self\(\d+, (0|0x8)\) += 0\n(.*\n)*)"
                      R"((prlimit64\(0, |setrlimit\()RLIMIT_NOFILE, \{rlim_cur=1, rlim_max=1\}.*= 0\n(.*\n)*)"
                      R"(seccomp\(SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, .*\) += 0\n(.*\n)*read\(0, )",
                      .needs_confinement = true});
    // Seen by the kernel while the program waits for its first byte: no
    // privilege to gain, a filter, one descriptor.
    faults.push_back({.name = "confined_while_it_waits",
                      .make = [](Launch& l, Scratch& s) {
                          int ends[2];
                          if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
                          s.fds.push_back(ends[0]);
                          l.in = Stream::from(ends[0]);
                          l.meanwhile = [input = l.input, writer = ends[1]](pid_t pid) {
                              for (int i = 0; i < 10000 && proc_line(pid, "status", "Seccomp:") != "Seccomp:\t2"; ++i)
                                  std::this_thread::sleep_for(1ms);
                              EXPECT_EQ(proc_line(pid, "status", "NoNewPrivs:"), "NoNewPrivs:\t1");
                              EXPECT_EQ(proc_line(pid, "status", "Seccomp:"), "Seccomp:\t2");
                              EXPECT_EQ(proc_line(pid, "status", "Seccomp_filters:"), "Seccomp_filters:\t1");
                              EXPECT_TRUE(std::regex_match(proc_line(pid, "limits", "Max open files"),
                                                           std::regex(R"(Max open files +1 +1 +files *)")));
                              (void)!write(writer, input.data(), input.size());
                              close(writer);
                          };
                      },
                      .needs_confinement = true});
    const struct {
        const char* name;
        const char* calls;
        const char* error;
    } refusals[] = {
        {"unconfined_when_landlock_answers_ENOSYS", "landlock_create_ruleset", "ENOSYS"},
        {"unconfined_when_landlock_answers_EOPNOTSUPP", "landlock_create_ruleset", "EOPNOTSUPP"},
        {"unconfined_when_landlock_answers_EPERM", "landlock_create_ruleset", "EPERM"},
        {"unconfined_when_no_new_privileges_is_refused", "prctl", "EINVAL"},
        {"unlimited_when_the_limit_is_refused", "prlimit64,?setrlimit", "EPERM"},
        {"unfiltered_when_filters_answer_ENOSYS", "seccomp", "ENOSYS"},
        {"unfiltered_when_filters_answer_EINVAL", "seccomp", "EINVAL"},
    };
    for (const auto& refusal : refusals) {
        faults.push_back({.name = refusal.name,
                          .make = [refusal](Launch& l, Scratch& s) {
                              under_strace(l, s.trace, {"-e", std::string("trace=") + refusal.calls, "-e",
                                                        std::string("inject=") + refusal.calls + ":error=" + refusal.error});
                          },
                          .trace_shows = "INJECTED",
                          .needs_confinement = true});
    }
    // Refused once the ruleset is made: its descriptor is closed.
    faults.push_back({.name = "unconfined_when_restricting_is_refused",
                      .make = [](Launch& l, Scratch& s) {
                          under_strace(l, s.trace, {"-e", "trace=landlock_restrict_self,close", "-e",
                                                    "inject=landlock_restrict_self:error=EPERM"});
                      },
                      .trace_shows = R"(landlock_restrict_self\((\d+), (0|0x8)\) += -1 EPERM.*\nclose\(\1\) += 0)",
                      .needs_confinement = true});
}

// In place, uppercase text with lowercase letters at the edges of the
// file's blocks and of the program's: each block is written back or passed
// over whole, so a piece cut a byte short or long shows as a letter left
// lowercase or a neighbour's bytes written in its place. At 128 KiB and a
// byte either side, through a plain descriptor and one opened O_DIRECT.
void add_in_place_rows(std::vector<Fault>& faults) {
    for (const std::size_t size : {block_size - 1, block_size, block_size + 1, 3 * block_size}) {
        for (const bool direct : {false, true}) {
            // O_DIRECT writes whole blocks of the disk only.
            if (direct && size % direct_io_alignment != 0) continue;
            faults.push_back(
                {.name = "in_place_" + std::to_string(size) + "_bytes_changed_at_block_edges" +
                         (direct ? "_direct" : ""),
                 .make = [size, direct](Launch& l, Scratch& s) {
                     l.input = uppercased(mixed_text(size, 11));
                     for (const std::size_t at : {std::size_t{0}, file_block - 1, 3 * file_block,
                                                  5 * file_block - 1, block_size - 1, block_size,
                                                  block_size + file_block, 3 * block_size - 1})
                         if (at < size) l.input[at] = 'q';
                     in_place(l, s);
                     if (direct) open_direct(s, s.output, O_WRONLY, l.out);
                 }});
        }
    }
}

// A sparse file of 16 MiB holding a file block of text every 64 KiB, read
// and written in place from `start`: every block that stays unchanged,
// zeros included, is passed over, so the file holds no more than it did.
// From an offset that is not a multiple of a block, the blocks are still
// the file's own.
template <off_t start>
void sparse_text_in_place(Launch& l, Scratch& s) {
    constexpr std::size_t size = 16 << 20, stride = 64 << 10;
    l.input = std::string(size, '\0');
    const int fd = s.open(s.output, O_WRONLY | O_CREAT | O_TRUNC);
    for (std::size_t at = stride / 2; at < size; at += stride) {
        const std::string text = mixed_text(file_block, static_cast<unsigned>(at));
        l.input.replace(at, text.size(), text);
        if (pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("pwrite");
    }
    if (ftruncate(fd, size) != 0) throw std::runtime_error("ftruncate");
    limit_file_size(l);
    l.in = Stream::from(s.open(s.output, O_RDONLY));
    l.out = Stream::from(s.open(s.output, O_WRONLY));
    if (lseek(l.in.fd, start, SEEK_SET) != start || lseek(l.out.fd, start, SEEK_SET) != start)
        throw std::runtime_error("lseek");
}

void holds_no_more_than_its_text(const Scratch& s) {
    struct stat status;
    ASSERT_EQ(stat(s.output.c_str(), &status), 0);
    // 256 blocks of text, with room for the file system's own records;
    // every 128 KiB written back whole would be 16 MiB.
    const std::size_t text = 256 * file_block;
    EXPECT_LE(static_cast<std::size_t>(status.st_blocks) * 512, text + (64 << 10)) << "holes were written out";
}

// The guard against reading back its own output, with each system call it
// needs refused: where it cannot tell, it refuses; without kcmp it still
// tells one open file from two, on a file and on a device.
void add_guard_rows(std::vector<Fault>& faults) {
    const std::string refused = cannot_tell("Operation not permitted");
    // Each call by its name and strace's names for it, the 32-bit calls too;
    // "?" where this processor lacks one.
    struct Call {
        const char* name;
        const char* strace;
    };
    const Call fstat{"fstat", "%fstat"}, lseek{"lseek", "lseek,?_llseek"}, fcntl{"fcntl", "fcntl,?fcntl64"},
        kcmp{"kcmp", "kcmp"};
    const struct {
        const char* scenario;
        void (*open)(Launch&, Scratch&);
        Call call;
        int exit_code;
        std::string diagnostic;
        Kept kept;
    } rows[] = {
        {"appending", appending, fstat, 1, refused, Kept::untouched},
        {"appending", appending, lseek, 1, refused, Kept::untouched},
        {"appending", appending, fcntl, 1, refused, Kept::untouched},
        {"one_open_file", one_open_file, fstat, 1, refused, Kept::untouched},
        {"one_open_file", one_open_file, lseek, 1, refused, Kept::untouched},
        {"one_open_file", one_open_file, fcntl, 1, refused, Kept::untouched},
        {"one_open_file", one_open_file, kcmp, 1, input_is_output, Kept::untouched},
        {"in_place", in_place, fstat, 1, refused, Kept::untouched},
        {"in_place", in_place, lseek, 1, refused, Kept::untouched},
        {"in_place", in_place, fcntl, 1, refused, Kept::untouched},
        {"in_place", in_place, kcmp, 0, "", Kept::everything},
        {"device_in_place", device_in_place, kcmp, 0, "", Kept::everything},
    };
    for (const auto& row : rows) {
        faults.push_back({.name = std::string(row.scenario) + "_with_" + row.call.name + "_refused",
                          .make =
                              [row](Launch& l, Scratch& s) {
                                  row.open(l, s);
                                  const std::string call = row.call.strace;
                                  std::vector<std::string> options = {"-e", "trace=" + call, "-e",
                                                                      "inject=" + call + ":error=EPERM"};
                                  // strace cannot follow kcmp's descriptors to a path.
                                  if (call != "kcmp") options.insert(options.begin(), {"-P", s.output});
                                  under_strace(l, s.trace, options);
                              },
                          .exit_code = row.exit_code,
                          .diagnostic = row.diagnostic,
                          .kept = row.kept,
                          .trace_shows = "INJECTED"});
    }
}

// Sockets and terminals that carry the output back to the input are
// refused as one pipe is.
void add_read_back_rows(std::vector<Fault>& faults) {
    const Wiring rows[] = {
        {"reading_and_writing_the_ends_of_a_socket_pair", a_socket_pair_end_to_end},
        {"a_unix_datagram_socket_connected_to_itself", a_unix_datagram_socket_connected_to_itself},
        {"a_udp_socket_connected_to_itself", a_udp_socket_connected_to_itself},
        {"reading_and_writing_the_ends_of_a_tcp_connection", both_ends_of_a_tcp_connection},
        {"a_terminal_master_whose_slave_echoes", [](Launch& l, Scratch& s) { a_terminal(l, s, true, true); }},
        {"a_terminal_master_into_its_slave", [](Launch& l, Scratch& s) { a_terminal(l, s, true, false); }},
        {"a_terminal_slave_into_its_master", [](Launch& l, Scratch& s) { a_terminal(l, s, false, true); }},
    };
    for (const auto& row : rows) {
        faults.push_back({.name = row.name,
                          .make = row.make,
                          .exit_code = 1,
                          .diagnostic = input_is_output,
                          .kept = Kept::nothing});
    }
}

// In place, a step over an unchanged block: lseek's, or the 32-bit
// processors' _llseek, which shows the offset reached, two blocks on.
const std::string passing_over_blocks = "(lseek\\(1, " + std::to_string(block_size) + "|_llseek\\(1, 0, \\[" +
                                        std::to_string(2 * block_size) + "\\]), SEEK_CUR\\)";

std::vector<Fault> fault_table() {
    std::vector<Fault> faults = {
    {.name = "stdin_is_a_directory",
     .make = [](Launch& l, Scratch& s) { l.in = Stream::from(s.open(s.dir, O_RDONLY | O_DIRECTORY)); },
     .exit_code = 1,
     .diagnostic = diagnostic("read error", "Is a directory"),
     .kept = Kept::nothing},
    {.name = "stdin_not_open",
     .make = [](Launch& l, Scratch&) { l.in = Stream::none(); },
     .exit_code = 1,
     .diagnostic = diagnostic("read error", "Bad file descriptor"),
     .kept = Kept::nothing},
    {.name = "stdout_is_dev_full",
     .make = [](Launch& l, Scratch& s) { l.out = Stream::from(s.open("/dev/full", O_WRONLY)); },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "No space left on device"),
     .kept = Kept::nothing},
    {.name = "stdout_not_open",
     .make = [](Launch& l, Scratch&) { l.out = Stream::none(); },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "Bad file descriptor"),
     .kept = Kept::nothing},
    {.name = "reader_gone_with_sigpipe_ignored",
     .make = [](Launch& l, Scratch& s) {
         l.out = Stream::from(s.pipe_without_reader());
         l.in_child = [] { std::signal(SIGPIPE, SIG_IGN); };
     },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "Broken pipe"),
     .kept = Kept::nothing},
    {.name = "reader_gone_with_sigpipe_default",
     .make = [](Launch& l, Scratch& s) { l.out = Stream::from(s.pipe_without_reader()); },
     .exit_code = -1,
     .signal = SIGPIPE,
     .kept = Kept::nothing},
    {.name = "file_size_limit_mid_stream",
     .make = [](Launch& l, Scratch& s) {
         output_to_file(l, s);
         l.in_child = [] {
             const rlimit limit{(1 << 20) + 123, (1 << 20) + 123};
             setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_IGN);
         };
     },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "File too large"),
     .kept = Kept::prefix,
     .input_size = 4 << 20},
    {.name = "read_fails_mid_stream",
     .make = [](Launch& l, Scratch& s) {
         input_from_file(l, s);
         inject(l, s, s.input, "read", "error=EIO:when=3");
     },
     .exit_code = 1,
     .diagnostic = diagnostic("read error", "Input/output error"),
     .kept = Kept::prefix,
     .trace_shows = "INJECTED",
     .input_size = 4 << 20},
    {.name = "write_writes_nothing",
     .make = [](Launch& l, Scratch& s) {
         output_to_file(l, s);
         inject(l, s, s.output, "write", "retval=0:when=3");
     },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "Input/output error"),
     .kept = Kept::prefix,
     .trace_shows = "INJECTED",
     .input_size = 4 << 20},
    {.name = "write_fails_mid_stream",
     .make = [](Launch& l, Scratch& s) {
         output_to_file(l, s);
         inject(l, s, s.output, "write", "error=EIO:when=3");
     },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "Input/output error"),
     .kept = Kept::prefix,
     .trace_shows = "INJECTED",
     .input_size = 4 << 20},
    {.name = "closing_stdout_fails",
     .make = [](Launch& l, Scratch& s) {
         output_to_file(l, s);
         inject(l, s, s.output, "close", "error=EIO");
     },
     .exit_code = 1,
     .diagnostic = diagnostic("write error", "Input/output error"),
     .trace_shows = "INJECTED"},
    {.name = "reads_and_writes_interrupted",
     .make = [](Launch& l, Scratch& s) { fail_every_other_read_and_write(l, s, "EINTR"); },
     .trace_shows = R"(EINTR \(Interrupted system call\) \(INJECTED\))"},
    {.name = "reads_and_writes_would_block",
     .make = [](Launch& l, Scratch& s) { fail_every_other_read_and_write(l, s, "EAGAIN"); },
     .trace_shows = R"(EAGAIN \(Resource temporarily unavailable\) \(INJECTED\))"},
    {.name = "nonblocking_stdin_with_a_slow_writer",
     .make = [](Launch& l, Scratch& s) {
         slow_nonblocking_input(l, s);
         under_strace(l, s.trace, {"-e", "trace=read,poll,?ppoll"});
     },
     // The wait blocks: poll's -1, ppoll's NULL (where the processor has no
     // poll), or qemu-x86_64's 4294967 s; a timeout of 0 would spin.
     .trace_shows = R"(poll\(\[\{fd=0, events=POLLIN\}\], 1, (-1|NULL|\{tv_sec=[1-9]))"},
    {.name = "waiting_for_input_interrupted",
     .make = [](Launch& l, Scratch& s) {
         slow_nonblocking_input(l, s);
         under_strace(l, s.trace, {"-e", "trace=poll,?ppoll", "-e", "inject=poll,?ppoll:error=EINTR:when=1+2"});
     },
     .trace_shows = R"(EINTR \(Interrupted system call\) \(INJECTED\))"},

    // A full output is waited on until it takes more, not retried at once.
    {.name = "nonblocking_stdout_with_a_slow_reader",
     .make = [](Launch& l, Scratch& s) {
         l.nonblocking_out = true;
         l.drain_piece = 16 * 1024;
         l.drain_pause = 1ms;
         under_strace(l, s.trace, {"-e", "trace=write,poll,?ppoll"});
     },
     .trace_shows = // Only a write refused with EAGAIN leads there.
     R"(poll\(\[\{fd=1, events=POLLOUT\}\], 1, (-1|NULL|\{tv_sec=[1-9]))",
     .input_size = 4 << 20},
    {.name = "stopped_and_continued",
     .make = [](Launch& l, Scratch&) {
         l.pieces = {64 * 1024};
         l.pause = 1ms;
         l.meanwhile = [](pid_t pid) {
             for (int i = 0; i < 5; ++i) {
                 std::this_thread::sleep_for(5ms);
                 kill(pid, SIGSTOP);
                 std::this_thread::sleep_for(5ms);
                 kill(pid, SIGCONT);
             }
         };
     },
     .input_size = 4 << 20},
    {.name = "failing_with_stderr_closed",
     .make = [](Launch& l, Scratch& s) {
         l.out = Stream::from(s.open("/dev/full", O_WRONLY));
         l.err = Stream::none();
     },
     .exit_code = 1,
     .kept = Kept::nothing},
    {.name = "failing_with_stderr_full",
     .make = [](Launch& l, Scratch& s) {
         l.out = Stream::from(s.open("/dev/full", O_WRONLY));
         l.err = Stream::from(s.open("/dev/full", O_WRONLY));
     },
     .exit_code = 1,
     .kept = Kept::nothing},
    {.name = "succeeding_with_stderr_closed",
     .make = [](Launch& l, Scratch&) { l.err = Stream::none(); }},
    {.name = "succeeding_with_stderr_full",
     .make = [](Launch& l, Scratch& s) { l.err = Stream::from(s.open("/dev/full", O_WRONLY)); }},
    {.name = "stdout_not_open_with_nothing_to_write",
     .make = [](Launch& l, Scratch& s) {
         use_input(l, s, "");
         l.out = Stream::none();
     }},
    {.name = "appending_to_its_own_input",
     .make = appending,
     .exit_code = 1,
     .diagnostic = input_is_output,
     .kept = Kept::untouched},
    {.name = "writing_ahead_of_its_own_input",
     .make = [](Launch& l, Scratch& s) {
         in_place(l, s);
         lseek(l.out.fd, 1, SEEK_SET);
     },
     .exit_code = 1,
     .diagnostic = input_is_output,
     .kept = Kept::untouched},
    {.name = "reading_and_writing_one_open_file",
     .make = one_open_file,
     .exit_code = 1,
     .diagnostic = input_is_output,
     .kept = Kept::untouched},
    {.name = "appending_to_its_own_input_with_nothing_left_to_read",
     .make = [](Launch& l, Scratch& s) {
         appending(l, s);
         lseek(l.in.fd, 0, SEEK_END);
     },
     .kept = Kept::untouched},
    {.name = "converting_a_file_in_place",
     .make = in_place},

    // In place, a block that needs no change is passed over, not written.
    {.name = "converting_uppercase_text_in_place",
     .make = [](Launch& l, Scratch& s) {
         l.input = uppercased(l.input);
         in_place(l, s);
         under_strace(l, s.trace, {"-P", s.output, "-e", "trace=lseek,?_llseek"});
     },
     // A block passed over, and the one after it: the offset reached.
     .trace_shows = passing_over_blocks.c_str(),
     .input_size = 4 << 20},
    // A block whose last byte alone is lowercase is written back whole.
    {.name = "converting_in_place_a_block_whose_last_byte_alone_changes",
     .make = [](Launch& l, Scratch& s) {
         l.input = uppercased(mixed_text(block_size - 1, 5)) + "z" + uppercased(mixed_text(100, 6));
         in_place(l, s);
     }},
    // On a device, an unchanged last block shorter than the others is
    // passed over by its own length: the device ends there.
    {.name = "device_in_place_with_an_unchanged_short_last_block",
     .make = [](Launch& l, Scratch& s) {
         l.input = mixed_text(block_size, 5) + uppercased(mixed_text(direct_io_alignment, 6));
         device_in_place(l, s);
     }},
    // Where sysfs cannot say whether a device is a partition, it cannot
    // tell, rather than take it for a whole disk.
    {.name = "device_whose_partition_attribute_cannot_be_read",
     .make = [](Launch& l, Scratch& s) {
         device_in_place(l, s);
         if (testing::Test::IsSkipped()) return;
         struct stat device;
         if (fstat(l.in.fd, &device) != 0) throw std::runtime_error("fstat");
         const std::string attribute = "/sys/dev/block/" + std::to_string(major(device.st_rdev)) + ":" +
                                       std::to_string(minor(device.st_rdev)) + "/partition";
         under_strace(l, s.trace, {"-P", attribute, "-e", "trace=openat", "-e", "inject=openat:error=EACCES"});
     },
     .exit_code = 1,
     .diagnostic = cannot_tell("Permission denied"),
     .kept = Kept::untouched,
     .trace_shows = "INJECTED"},
    // Without kcmp, and with the probe's move of the output refused, one
    // open file cannot be told from two.
    {.name = "in_place_with_kcmp_and_the_probe_refused",
     .make = [](Launch& l, Scratch& s) {
         // Counted without a path, since kcmp has none: an emulator's own
         // seeks would be counted too.
         if (program_command.size() > 1)
             GTEST_SKIP() << "the guard's calls are the emulator's under " << program_command.front()
                          << ": native runs cover them";
         in_place(l, s);
         under_strace(l, s.trace, {"-e", "trace=kcmp,lseek", "-e", "inject=kcmp:error=EPERM", "-e",
                                   "inject=lseek:error=EPERM:when=3"});
     },
     .exit_code = 1,
     .diagnostic = cannot_tell("Operation not permitted"),
     .kept = Kept::untouched,
     .trace_shows = R"(kcmp\(.*INJECTED\)\n(.*\n)*lseek\(1, 1, SEEK_SET\) += -1 EPERM .*\(INJECTED\))"},
    {.name = "converting_a_sparse_file_in_place_keeps_its_holes",
     .make = [](Launch& l, Scratch& s) {
         l.input = "head" + std::string((64 << 20) - 8, '\0') + "tail";
         const int fd = s.open(s.output, O_WRONLY | O_CREAT | O_TRUNC);
         if (pwrite(fd, "head", 4, 0) != 4 || pwrite(fd, "tail", 4, (64 << 20) - 4) != 4)
             throw std::runtime_error("pwrite");
         l.in = Stream::from(s.open(s.output, O_RDONLY));
         l.out = Stream::from(s.open(s.output, O_WRONLY));
     },
     .afterwards = [](const Scratch& s) {
         struct stat status;
         ASSERT_EQ(stat(s.output.c_str(), &status), 0);
         // At most four of the program's blocks: the two that hold text,
         // with room for what the file system allocates around them; 64 MiB
         // of zeros would be 512 of them.
         EXPECT_LE(static_cast<std::size_t>(status.st_blocks) * 512, 4 * block_size) << "the holes were written out";
     }},
    {.name = "converting_text_between_holes_in_place_keeps_every_hole",
     .make = sparse_text_in_place<0>,
     .afterwards = holds_no_more_than_its_text},
    {.name = "converting_text_between_holes_in_place_from_an_odd_offset_keeps_every_hole",
     .make = sparse_text_in_place<100>,
     .afterwards = holds_no_more_than_its_text},
    {.name = "reading_and_writing_one_pipe",
     .make = one_pipe,
     .exit_code = 1,
     .diagnostic = input_is_output,
     .kept = Kept::nothing},
    {.name = "reading_and_writing_one_fifo",
     .make = [](Launch& l, Scratch& s) {
         const std::string fifo = s.dir + "/fifo";
         if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
         l.in = l.out = Stream::from(s.open(fifo, O_RDWR));
         unlink(fifo.c_str());
         bytes_waiting(l, l.in.fd);
     },
     .exit_code = 1,
     .diagnostic = input_is_output,
     .kept = Kept::nothing},

    // Inode numbers are per file system: the same one on two is two files.
    {.name = "appending_to_a_file_of_the_same_number_on_another_file_system",
     .make = [](Launch& l, Scratch& s) {
         if (!s.mount_tmpfs("a") || !s.mount_tmpfs("b"))
             GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
         s.input = s.dir + "/a/input";
         s.output = s.dir + "/b/output";
         use_input(l, s, l.input);
         write_file(s.output, "");
         struct stat input, output;
         if (stat(s.input.c_str(), &input) != 0 || stat(s.output.c_str(), &output) != 0 ||
             input.st_ino != output.st_ino)
             GTEST_SKIP() << "this kernel numbers the two file systems' inodes apart";
         input_from_file(l, s);
         l.out = Stream::from(s.open(s.output, O_WRONLY | O_APPEND));
     }},
    {.name = "appending_to_another_file_of_its_directory",
     .make = [](Launch& l, Scratch& s) {
         input_from_file(l, s);
         l.out = Stream::from(s.open(s.output, O_WRONLY | O_CREAT | O_APPEND));
     }},
    {.name = "direct_stdin_of_0_bytes",
     .make = direct_input<0>},
    {.name = "direct_stdin_of_1_byte",
     .make = direct_input<1>},
    {.name = "direct_stdin_of_an_aligned_page",
     .make = direct_input<direct_io_alignment>},
    {.name = "direct_stdin_of_a_block",
     .make = direct_input<block_size>},
    {.name = "direct_stdin_of_1000000_bytes",
     .make = direct_input<1000000>},
    {.name = "direct_stdout_in_whole_blocks",
     .make = [](Launch& l, Scratch& s) {
         input_from_file(l, s);
         direct_output(l, s);
     }},

    // Whole blocks in all, but not in each read: the writes must not follow
    // the reads' sizes.
    {.name = "direct_stdout_fed_3000_and_5192_bytes",
     .make = [](Launch& l, Scratch& s) {
         use_input(l, s, mixed_text(8192, 9));
         l.pieces = {3000, 5192};
         l.pause = 20ms;
         direct_output(l, s);
     }},
    {.name = "direct_stdout_fed_in_1000_byte_pieces",
     .make = [](Launch& l, Scratch& s) {
         use_input(l, s, mixed_text(1 << 20, 9));
         l.pieces = {1000};
         l.pause = 1ms;
         direct_output(l, s);
     }},
    {.name = "nonblocking_stdin_under_a_descriptor_limit_of_0",
     .make = [](Launch& l, Scratch& s) {
         use_input(l, s, mixed_text(1000000, 5));
         l.nonblocking_in = true;
         l.pieces = {16 * 1024};
         l.pause = 5ms;
         // Once started: a dynamic program could not load its libraries.
         l.meanwhile = [](pid_t pid) {
             for (int i = 0; i < 5000 && !has_written(pid); ++i) std::this_thread::sleep_for(1ms);
             const rlimit none{0, 0};
             if (prlimit(pid, RLIMIT_NOFILE, &none, nullptr) != 0)
                 ADD_FAILURE() << "prlimit: " << std::strerror(errno);
         };
         // LeakSanitizer needs descriptors of its own at exit.
         l.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
     }},
    };
    add_in_place_rows(faults);
    add_guard_rows(faults);
    add_read_back_rows(faults);
    add_confinement_rows(faults);
    return faults;
}

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, EndAsTheyShould) {
    const Fault& fault = GetParam();
    if (fault.needs_confinement) SKIP_UNLESS_CONFINABLE(why_the_program_cannot_be_confined());
    if (fault.trace_shows) SKIP_WITHOUT_STRACE();
    Scratch scratch;
    Launch launch;
    use_input(launch, scratch, mixed_text(fault.input_size, 7));
    fault.make(launch, scratch);
    if (IsSkipped()) return;
    const Outcome outcome = run(launch);

    EXPECT_EQ(outcome.exit_code, fault.exit_code);
    EXPECT_EQ(outcome.signal, fault.signal);
    EXPECT_EQ(outcome.err, fault.diagnostic);

    const std::string expected = uppercased(launch.input);
    // Output sent to /dev/full, a dead pipe or nowhere cannot be looked at.
    std::string output;
    if (launch.out.kind == Stream::Kind::captured) output = outcome.out;
    if (std::filesystem::exists(scratch.output)) output = output_now(scratch);
    switch (fault.kept) {
        case Kept::nothing: EXPECT_EQ(output.size(), 0u); break;
        case Kept::prefix:
            EXPECT_LT(output.size(), expected.size());
            EXPECT_TRUE(expected.starts_with(output)) << "output is not a prefix";
            break;
        case Kept::everything: EXPECT_TRUE(output == expected) << "output differs"; break;
        case Kept::untouched: EXPECT_TRUE(output == launch.input) << "the file changed"; break;
    }
    if (fault.afterwards) fault.afterwards(scratch);
    if (fault.trace_shows) {
        const std::string trace = read_file(scratch.trace);
        EXPECT_TRUE(std::regex_search(trace, std::regex(fault.trace_shows)))
            << "strace's log does not show " << fault.trace_shows << "; it begins:\n" << trace.substr(0, 1500);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, testing::ValuesIn(fault_table()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

namespace {

// The guard with each system call it makes refused, at each time it makes
// it, in each way one file or device can be both streams: whatever is
// refused, the run either converts exactly, or refuses and leaves the file
// as it was. Every row shows that its refusal was made.
struct Refusal {
    std::string scenario;
    void (*make)(Launch&, Scratch&);
    const char* call;  // in strace's terms
    int when;
};

void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.scenario; }

std::vector<Refusal> refusal_table() {
    // How often each scenario makes each call on its file or device, in
    // strace's terms: fstat, lseek, fcntl, ioctl, kcmp (the copy's own and
    // the confinement's included). A row past them would refuse nothing.
    constexpr std::size_t call_count = 5;
    const char* const calls[call_count] = {"%fstat", "lseek,?_llseek", "fcntl,?fcntl64", "ioctl", "kcmp"};
    const char* const call_names[call_count] = {"fstat", "lseek", "fcntl", "ioctl", "kcmp"};
    const struct {
        Wiring wiring;
        int made[call_count];
    } scenarios[] = {
        {{"in_place", in_place}, {3, 2, 2, 0, 1}},
        {{"one_open_file", one_open_file}, {2, 2, 1, 0, 1}},
        {{"appending", appending}, {2, 1, 1, 0, 0}},
        {{"output_ahead", output_ahead}, {2, 2, 1, 0, 0}},
        {{"device_in_place", device_in_place}, {3, 2, 2, 3, 1}},
        {{"device_output_ahead", device_output_ahead}, {2, 2, 1, 3, 0}},
    };
    std::vector<Refusal> table;
    for (const auto& scenario : scenarios) {
        for (std::size_t call = 0; call < call_count; ++call) {
            for (int when = 1; when <= scenario.made[call]; ++when) {
                table.push_back({std::string(scenario.wiring.name) + "_" + call_names[call] + "_refused_at_call_" +
                                     std::to_string(when),
                                 scenario.wiring.make, calls[call], when});
            }
        }
    }
    return table;
}

class GuardRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(GuardRefusals, NeverCostData) {
    const Refusal& refusal = GetParam();
    if (program_command.size() > 1)
        GTEST_SKIP() << "the guard's calls are the emulator's under " << program_command.front()
                     << ": native runs cover them";
    SKIP_WITHOUT_STRACE();
    Scratch scratch;
    Launch launch;
    launch.input = mixed_text(64 << 10, 17);
    refusal.make(launch, scratch);
    if (IsSkipped()) return;
    const std::string injection = std::string("inject=") + refusal.call + ":error=EPERM:when=" +
                                  std::to_string(refusal.when);
    std::vector<std::string> options = {"-e", std::string("trace=") + refusal.call, "-e", injection};
    // strace cannot follow kcmp's descriptors to a path.
    if (std::string(refusal.call) != "kcmp")
        options.insert(options.begin(), {"-P", scratch.loop ? scratch.loop->path : scratch.output});
    under_strace(launch, scratch.trace, options);
    const Outcome outcome = run(launch);

    EXPECT_NE(read_file(scratch.trace).find("(INJECTED)"), std::string::npos)
        << "nothing was refused: the guard makes this call fewer times than the row says";
    const std::string now = output_now(scratch);
    if (outcome.exit_code == 0) {
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(now == uppercased(launch.input)) << "converted, but not exactly";
    } else {
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_TRUE(outcome.err.starts_with("preprocessore: ")) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(now == launch.input) << "refused, but the file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GuardRefusals, testing::ValuesIn(refusal_table()),
                         [](const auto& test) { return test.param.scenario; });

}  // namespace
