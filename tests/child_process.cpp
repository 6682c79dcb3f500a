/*
 * Starts a command with its standard streams wired to pipes, to given descriptors or to nothing,
 * and gathers its output and how it ended. `run` makes the pipes, forks, and wires descriptors 0
 * to 2 in the child before execve. The parent feeds input from one thread, runs the test's
 * callback on another, and drains the output itself. Once the captured outputs have ended, it
 * joins the callback, reaps the child and joins the feeder.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

// Reads errno, so it must come straight after the call that failed.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
    int read = -1, write = -1;
};

Pipe make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
    return {ends[0], ends[1]};
}

void set_nonblocking(int fd) {
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) fail("fcntl");
}

void close_if_open(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The descriptor the child gets for `stream`, or -1 for none.
int child_end(const Stream& stream, int captured_end) {
    switch (stream.kind) {
        case Stream::Kind::captured: return captured_end;
        case Stream::Kind::descriptor: return stream.fd;
        case Stream::Kind::closed: return -1;
    }
    return -1;
}

// The result points into `strings`, which must outlive it unchanged; the null ends the list, as
// execve requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

void feed(int fd, const Launch& r) {
    std::size_t done = 0, turn = 0;
    while (done < r.input.size()) {
        std::size_t size = r.input.size() - done;
        // Sizes cycle: with pieces 3 and 5, ten bytes go out as 3, 5 and 2.
        if (!r.pieces.empty()) size = std::min(size, r.pieces[turn++ % r.pieces.size()]);
        const ssize_t put = write(fd, r.input.data() + done, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            break;  // the child stopped reading: its outcome tells why
        }
        done += static_cast<std::size_t>(put);
        if (r.pause.count() > 0) std::this_thread::sleep_for(r.pause);
    }
    // Gives the child end of file, without which one that reads to the end would wait forever.
    close(fd);
}

}  // namespace

Outcome run(const Launch& r) {
    // Writing to a child that has gone must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in, out, err;
    if (r.in.kind == Stream::Kind::captured) in = make_pipe();
    if (r.out.kind == Stream::Kind::captured) out = make_pipe();
    if (r.err.kind == Stream::Kind::captured) err = make_pipe();
    if (r.nonblocking_in) set_nonblocking(in.read);
    if (r.nonblocking_out) set_nonblocking(out.write);

    std::vector<std::string> command = r.command, environment = r.environment;
    std::vector<char*> argv = pointers(command), envp = pointers(environment);
    const int ends[3] = {child_end(r.in, in.read), child_end(r.out, out.write),
                         child_end(r.err, err.write)};

    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        // Every end is 3 or above, since the test's own streams are open.
        for (int target = 0; target < 3; ++target) {
            // EBADF means the stream was closed already, as asked. Exit code 126 marks failed
            // wiring, 127 below a failed execve.
            if (ends[target] < 0 ? close(target) != 0 && errno != EBADF
                                 : dup2(ends[target], target) < 0)
                _exit(126);
        }
        close_range(3, ~0U, 0);
        if (r.in_child) r.in_child();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    // While the parent held a write end, that output pipe would never report end of file; while it
    // held the read end, feeding a child that has gone would not fail with EPIPE.
    close_if_open(in.read);
    close_if_open(out.write);
    close_if_open(err.write);
    std::thread feeder;
    // On a thread of its own, since feeding here could block on a full pipe while the child blocks
    // on output nobody drains.
    if (in.write >= 0) feeder = std::thread(feed, in.write, std::cref(r));
    std::thread watcher;
    if (r.meanwhile) watcher = std::thread(r.meanwhile, pid);

    Outcome outcome;
    // poll passes over negative descriptors, so a stream that is not captured, or has ended, drops
    // out.
    pollfd watched[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    // At least one byte, since a read of size 0 returns 0 and would pass for end of file.
    std::vector<char> buffer(std::max<std::size_t>(r.drain_piece, 1));
    while (watched[0].fd >= 0 || watched[1].fd >= 0) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t got = read(watched[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
                if (i == 0 && r.drain_pause.count() > 0) std::this_thread::sleep_for(r.drain_pause);
            } else if (got == 0 || errno != EINTR) {
                close(watched[i].fd);
                watched[i].fd = -1;
            }
        }
    }

    // The watcher ends before the child is reaped, so that its signals can
    // never reach a process that has taken over the child's pid.
    if (watcher.joinable()) watcher.join();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }
    if (feeder.joinable()) feeder.join();
    if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}
