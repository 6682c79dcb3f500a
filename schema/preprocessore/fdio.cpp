#include "fdio.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// Blocks until `fd` is ready for `events`, or for a moment where poll cannot
// be used; the caller's retry then tells the descriptor's state. False with
// errno set if poll fails otherwise.
bool wait_for(int fd, short events) noexcept {
    pollfd watched{fd, events, 0};
    while (poll(&watched, 1, -1) < 0) {
        if (errno == EINTR) continue;
        // Refused for the process's sake, not the descriptor's: one
        // descriptor is more than RLIMIT_NOFILE allows (a sandbox may set it
        // to 0 once the descriptors are handed over), or memory ran short.
        // An interrupted sleep only makes the retry come sooner.
        if (errno == EINVAL || errno == ENOMEM) {
            const timespec moment{0, 1'000'000};
            (void)nanosleep(&moment, nullptr);
            return true;
        }
        return false;
    }
    return true;
}

}  // namespace

ssize_t read_some(int fd, char* buffer, std::size_t size) noexcept {
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || !wait_for(fd, POLLIN)) return -1;
    }
}

ssize_t read_full(int fd, char* buffer, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read_some(fd, buffer + done, size - done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool write_all(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
            continue;
        }
        if (put == 0) {
            // No progress and no reason given: retrying could spin forever.
            errno = EIO;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN || !wait_for(fd, POLLOUT)) return false;
    }
    return true;
}
