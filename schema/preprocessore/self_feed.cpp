#include "self_feed.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/kcmp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A descriptor that is not open feeds nothing: the copy reports it.
feeding failed_status() noexcept { return errno == EBADF ? feeding::apart : feeding::unknown; }

// At one offset, only the open files can tell `<> f >&0` from `< f 1<> f`.
feeding one_open_file(int in, int out, off_t at) noexcept {
    // kcmp orders two open files as 1 or 2 (3 where it cannot order them)
    // and says 0 for one.
    const pid_t self = getpid();
    const long order = syscall(SYS_kcmp, self, self, KCMP_FILE, in, out);
    if (order == 0) return feeding::itself;
    if (order > 0) return feeding::apart;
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
    return input_at == at ? feeding::apart : feeding::itself;
}

}  // namespace

feeding feeds_itself(int in, int out) noexcept {
    struct stat output, input;
    if (fstat(out, &output) != 0) return failed_status();
    // Pipes, sockets and terminals are never read back from where they are
    // written, even when one is both standard input and output.
    if (!S_ISREG(output.st_mode) && !S_ISBLK(output.st_mode)) return feeding::apart;
    if (fstat(in, &input) != 0) return failed_status();
    if ((input.st_mode & S_IFMT) != (output.st_mode & S_IFMT)) return feeding::apart;

    off_t size;
    if (S_ISREG(output.st_mode)) {
        if (input.st_dev != output.st_dev || input.st_ino != output.st_ino) return feeding::apart;
        size = input.st_size;
    } else {
        // Any two nodes of one device number are one device.
        if (input.st_rdev != output.st_rdev) return feeding::apart;
        std::uint64_t bytes;
        if (ioctl(in, BLKGETSIZE64, &bytes) != 0) return feeding::unknown;
        size = static_cast<off_t>(bytes);
    }

    const off_t read_from = lseek(in, 0, SEEK_CUR);
    if (read_from < 0) return feeding::unknown;
    if (read_from >= size) return feeding::apart;
    const int flags = fcntl(out, F_GETFL);
    if (flags < 0) return feeding::unknown;
    if ((flags & O_APPEND) != 0) return feeding::itself;
    const off_t write_at = lseek(out, 0, SEEK_CUR);
    if (write_at < 0) return feeding::unknown;
    if (write_at > read_from) return feeding::itself;
    if (write_at < read_from) return feeding::apart;
    return one_open_file(in, out, read_from);
}
