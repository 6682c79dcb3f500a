#pragma once

#include <cstddef>
#include <sys/types.h>

// Reads and writes that ride out EINTR and wait with poll(2) on EAGAIN (or
// sleep a moment where poll is refused), so that a descriptor handed over
// non-blocking behaves like a blocking one.
// The descriptor's flags are left as they are: they belong to the open file,
// which others share.

// Reads up to `size` bytes. Returns how many (0 at end of input), or -1 with
// errno set.
ssize_t read_some(int fd, char* buffer, std::size_t size) noexcept;

// Reads until `size` bytes are in or the input ends. Returns how many, or -1
// with errno set; what was read before a failure is lost with it.
ssize_t read_full(int fd, char* buffer, std::size_t size) noexcept;

// Writes all `size` bytes, finishing short writes. Returns false with errno
// set if that cannot be done.
bool write_all(int fd, const char* data, std::size_t size) noexcept;
