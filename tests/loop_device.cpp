/*
 * Claims a free loop device, attaches it to the caller's open file and can add one partition to
 * it. Failures are reported through why_not rather than thrown, so callers check it after
 * construction and before add_partition, which needs the open fd.
 */
#include "loop_device.h"

#include <fcntl.h>
#include <linux/blkpg.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

std::string why_sysfs_is_missing() {
    struct stat sysfs;
    if (stat("/sys/dev/block", &sysfs) == 0) return "";
    return std::string("no sysfs here: /sys/dev/block: ") + std::strerror(errno);
}

LoopDevice::LoopDevice(int backing_fd, off_t offset, bool partitions) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        why_not = std::string("no loop devices here: /dev/loop-control: ") + std::strerror(errno);
        return;
    }
    // Another process may take the free device first: ask again.
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        // This only names a free device without reserving it, so opening or configuring it can
        // still fail.
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) break;
        path = "/dev/loop" + std::to_string(number);
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        loop_config config{};
        config.fd = static_cast<__u32>(backing_fd);
        config.info.lo_offset = static_cast<__u64>(offset);
        // Autoclear ties the device's life to its open descriptors, so the destructor needs only
        // to close fd.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (partitions ? LO_FLAGS_PARTSCAN : 0);
        if (ioctl(fd, LOOP_CONFIGURE, &config) != 0) {
            close(fd);
            // Back to -1, so that the loop tries again and the destructor does not close a stale
            // descriptor.
            fd = -1;
        }
    }
    // Saved first, as closing control may overwrite errno.
    const int error = errno;
    close(control);
    if (fd < 0) why_not = std::string("cannot set up a loop device: ") + std::strerror(error);
}

LoopDevice::~LoopDevice() {
    if (fd >= 0) close(fd);
}

std::string LoopDevice::add_partition(off_t start, off_t length) {
    blkpg_partition partition{};
    partition.start = start;
    partition.length = length;
    // On /dev/loop7, number 1 gives the node /dev/loop7p1, the name awaited below.
    partition.pno = 1;
    blkpg_ioctl_arg request{BLKPG_ADD_PARTITION, 0, sizeof partition, &partition};
    if (ioctl(fd, BLKPG, &request) != 0) {
        why_not = std::string("cannot add a partition to ") + path + ": " + std::strerror(errno);
        return "";
    }
    // The kernel makes the node in devtmpfs on its own time.
    const std::string node = path + "p1";
    struct stat status;
    // Polls each millisecond, for about a second at least, before giving up.
    for (int wait = 0; wait < 1000 && stat(node.c_str(), &status) != 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (stat(node.c_str(), &status) != 0) {
        why_not = node + " did not appear";
        return "";
    }
    return node;
}
