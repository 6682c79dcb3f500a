#include "self_feed.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/kcmp.h>
#include <linux/loop.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "read_back.h"

namespace {

// A descriptor that is not open feeds nothing: the copy reports it.
feeding failed_status() noexcept { return errno == EBADF ? feeding::apart : feeding::unknown; }

// Where a stream's bytes really lie: in a regular file, or on a whole block
// device that is no loop device, from `start` (the stream's offset 0) to
// `end`, or on to the end of a file, which writing can grow.
struct placement {
    bool in_file;
    dev_t device;  // the file's file system, or the whole device
    ino_t inode;   // the file's; 0 on a device
    off_t start;
    off_t end;  // -1: a file's end, wherever it is
};

bool same_holder(const placement& a, const placement& b) noexcept {
    return a.in_file == b.in_file && a.device == b.device && a.inode == b.inode;
}

// The text of the sysfs attribute `name` of the block device `device`, its
// last newline dropped; false with errno set.
template <std::size_t size>
bool read_text(dev_t device, const char* name, char (&text)[size]) noexcept {
    char path[96];
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/%s", major(device), minor(device), name);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t got = read(fd, text, size - 1);
    const int error = errno;
    (void)close(fd);
    if (got <= 0) {
        errno = got < 0 ? error : EIO;
        return false;
    }
    const auto length = static_cast<std::size_t>(got);
    text[text[length - 1] == '\n' ? length - 1 : length] = '\0';
    return true;
}

// The number in the sysfs attribute `name` of the block device `device`,
// or its two numbers, "MAJOR:MINOR", given `second`; false with errno set.
bool read_attribute(dev_t device, const char* name, std::uint64_t* first, unsigned* second = nullptr) noexcept {
    char text[64];
    if (!read_text(device, name, text)) return false;
    const int wanted = second ? 2 : 1;
    const int matched = second ? std::sscanf(text, "%" SCNu64 ":%u", first, second)
                               : std::sscanf(text, "%" SCNu64, first);
    if (matched != wanted) {
        errno = EIO;
        return false;
    }
    return true;
}

// A partition lies on its disk, from its first sector on; false with errno
// set where sysfs cannot say.
bool place_partition(placement& place) noexcept {
    std::uint64_t number;
    unsigned minor_number;
    // Every block device has its "dev": without it there is no sysfs here.
    if (!read_attribute(place.device, "dev", &number, &minor_number)) return false;
    if (!read_attribute(place.device, "partition", &number)) return errno == ENOENT;
    std::uint64_t first_sector;
    if (!read_attribute(place.device, "start", &first_sector)) return false;
    std::uint64_t disk_major;
    unsigned disk_minor;
    if (!read_attribute(place.device, "../dev", &disk_major, &disk_minor)) return false;
    place.device = makedev(static_cast<unsigned>(disk_major), disk_minor);
    // sysfs counts in sectors of 512 bytes, whatever the device's own.
    const auto offset = static_cast<off_t>(first_sector * 512);
    place.start += offset;
    place.end += offset;
    return true;
}

// What backs the loop device `device`, by the path sysfs gives; false with
// errno set where that cannot be found.
bool backing_node(dev_t device, struct stat& backing) noexcept {
    char path[4096];
    return read_text(device, "loop/backing_file", path) && stat(path, &backing) == 0;
}

// Loop devices stacked deeper than this are not followed, but refused.
constexpr int deepest_stack = 16;

// A loop device's bytes lie in what backs it, from its offset on: a file,
// or a block device, which may be a partition or a loop device in turn, and
// so on to what holds the bytes. Asked of a partition on it, the loop
// driver answers for the whole device.
bool place_loop(int fd, placement& place) noexcept {
    if (major(place.device) != LOOP_MAJOR) return true;
    loop_info64 loop{};
    if (ioctl(fd, LOOP_GET_STATUS64, &loop) != 0) return errno == ENXIO;  // bound to nothing
    // The kernel's encoding of a device number: 12 bits of major number.
    const auto encoded = loop.lo_device;
    const auto file_major = static_cast<unsigned>((encoded & 0xfff00) >> 8);
    const auto file_minor = static_cast<unsigned>((encoded & 0xff) | ((encoded >> 12) & 0xfff00));
    const dev_t file_device = makedev(file_major, file_minor);
    auto offset = static_cast<std::uint64_t>(loop.lo_offset);
    for (int depth = 0;; ++depth) {
        place.start += static_cast<off_t>(offset);
        place.end += static_cast<off_t>(offset);
        struct stat backing;
        if (!backing_node(place.device, backing)) return false;
        // The path sysfs gives must be the node the driver holds.
        if (depth == 0 && (backing.st_dev != file_device || backing.st_ino != static_cast<ino_t>(loop.lo_inode))) {
            errno = ESTALE;
            return false;
        }
        if (!S_ISBLK(backing.st_mode)) {
            place = {true, backing.st_dev, backing.st_ino, place.start, place.end};
            return true;
        }
        if (depth == deepest_stack) {
            errno = ELOOP;
            return false;
        }
        place.device = backing.st_rdev;
        if (!place_partition(place)) return false;
        if (major(place.device) != LOOP_MAJOR) return true;
        if (!read_attribute(place.device, "loop/offset", &offset)) return false;
    }
}

// Where the stream on `fd`, of `status` and `size` bytes, lies; false with
// errno set where that cannot be found.
bool place_stream(int fd, const struct stat& status, off_t size, placement& place) noexcept {
    if (S_ISREG(status.st_mode)) {
        place = {true, status.st_dev, status.st_ino, 0, -1};
        return true;
    }
    place = {false, status.st_rdev, 0, 0, size};
    return place_partition(place) && place_loop(fd, place);
}

// The size of a regular file or a block device.
bool stream_size(int fd, const struct stat& status, off_t& size) noexcept {
    if (S_ISREG(status.st_mode)) {
        size = status.st_size;
        return true;
    }
    std::uint64_t bytes;
    if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) return false;
    size = static_cast<off_t>(bytes);
    return true;
}

// At one offset of one file or device, only the open files can tell
// `<> f >&0` from `< f 1<> f`.
feeding one_open_file(int in, int out, off_t at) noexcept {
    // kcmp orders two open files as 1 or 2 (3 where it cannot order them)
    // and says 0 for one.
    const pid_t self = getpid();
    const long order = syscall(SYS_kcmp, self, self, KCMP_FILE, in, out);
    if (order == 0) return feeding::itself;
    if (order > 0) return feeding::in_place;
    // Refused (a container's default seccomp profile refuses it without
    // CAP_SYS_PTRACE) or missing: move the output's offset by one, see
    // whether the input's moves with it, and put it back before anything is
    // read or written.
    if (lseek(out, at + 1, SEEK_SET) < 0) return feeding::unknown;
    const off_t input_at = lseek(in, 0, SEEK_CUR);
    const int error = errno;
    if (lseek(out, at, SEEK_SET) < 0) return feeding::unknown;
    errno = error;
    if (input_at < 0) return feeding::unknown;
    return input_at == at ? feeding::in_place : feeding::itself;
}

bool is_storage(const struct stat& status) noexcept { return S_ISREG(status.st_mode) || S_ISBLK(status.st_mode); }

}  // namespace

feeding feeds_itself(int in, int out) noexcept {
    struct stat output, input;
    if (fstat(out, &output) != 0) return failed_status();
    if (S_ISSOCK(output.st_mode) || S_ISCHR(output.st_mode)) {
        if (fstat(in, &input) != 0) return failed_status();
        return reads_back(in, input, out, output) ? feeding::itself : feeding::apart;
    }
    if (!is_storage(output) && !S_ISFIFO(output.st_mode)) return feeding::apart;
    if (fstat(in, &input) != 0) return failed_status();
    if (S_ISFIFO(output.st_mode)) {
        const bool one_pipe = S_ISFIFO(input.st_mode) && input.st_dev == output.st_dev &&
                              input.st_ino == output.st_ino;
        return one_pipe ? feeding::itself : feeding::apart;
    }
    if (!is_storage(input)) return feeding::apart;

    off_t input_size;
    if (!stream_size(in, input, input_size)) return feeding::unknown;
    placement read_place, write_place;
    // Where the output's bytes end plays no part.
    if (!place_stream(in, input, input_size, read_place) || !place_stream(out, output, 0, write_place))
        return feeding::unknown;
    if (!same_holder(read_place, write_place)) return feeding::apart;

    const off_t read_from = lseek(in, 0, SEEK_CUR);
    if (read_from < 0) return feeding::unknown;
    if (read_from >= input_size) return feeding::apart;
    const int flags = fcntl(out, F_GETFL);
    if (flags < 0) return feeding::unknown;
    if ((flags & O_APPEND) != 0) return feeding::itself;
    const off_t write_at = lseek(out, 0, SEEK_CUR);
    if (write_at < 0) return feeding::unknown;
    // Where reading and writing start, in what holds the bytes: writing
    // ahead of reading lands on bytes not yet read, unless it lies past all
    // that the input reads; behind, it never overtakes.
    const off_t reading = read_place.start + read_from, writing = write_place.start + write_at;
    if (writing > reading) return read_place.end >= 0 && writing >= read_place.end ? feeding::apart : feeding::itself;
    if (writing < reading) return feeding::apart;
    // At one place through two nodes of different things (a file and a loop
    // device over it, a disk and its partition): two open files, in place.
    const bool one_thing = S_ISREG(input.st_mode) ? S_ISREG(output.st_mode) && input.st_dev == output.st_dev &&
                                                        input.st_ino == output.st_ino
                                                  : S_ISBLK(output.st_mode) && input.st_rdev == output.st_rdev;
    if (!one_thing) return feeding::in_place;
    return one_open_file(in, out, read_from);
}
