#pragma once

// A loop device over a file the test made, which the kernel detaches once
// its last descriptor is closed, so that a failing test leaves none behind;
// the partition a test adds to it goes with it.

#include <sys/types.h>

#include <string>

// Why the program could not tell here where a device's bytes lie, or
// nothing: it learns that from sysfs, and refuses every device without it.
std::string why_sysfs_is_missing();

class LoopDevice {
public:
    // Over the file open on `backing_fd`, from `offset` bytes into it; with
    // `partitions`, partitions may be added. Where the machine cannot make
    // one (no /dev/loop-control, not root), `why_not` says why.
    explicit LoopDevice(int backing_fd, off_t offset = 0, bool partitions = false);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    std::string path, why_not;
    int fd = -1;  // open read-write, O_CLOEXEC

    // Adds partition 1, `length` bytes from `start`, and gives its node's
    // path, or nothing with `why_not` set.
    std::string add_partition(off_t start, off_t length);
};
