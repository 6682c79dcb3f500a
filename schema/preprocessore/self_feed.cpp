#include "self_feed.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

bool feeds_itself(int in, int out) noexcept {
    // A descriptor fstat refuses is not open; the copy reports it.
    struct stat output, input;
    if (fstat(out, &output) != 0 || !S_ISREG(output.st_mode)) return false;
    if (fstat(in, &input) != 0 || input.st_dev != output.st_dev || input.st_ino != output.st_ino)
        return false;

    const off_t read_from = lseek(in, 0, SEEK_CUR);
    if (read_from < 0) return true;
    if (read_from >= input.st_size) return false;
    const int flags = fcntl(out, F_GETFL);
    if (flags < 0 || (flags & O_APPEND) != 0) return true;
    const off_t write_at = lseek(out, 0, SEEK_CUR);
    if (write_at < 0 || write_at > read_from) return true;
    if (write_at < read_from) return false;
    // At one offset, only the kernel can tell one open file from two: kcmp
    // orders two as 1 or 2, says 0 for one, and fails where it is refused.
    const pid_t self = getpid();
    const long order = syscall(SYS_kcmp, self, self, KCMP_FILE, in, out);
    return order != 1 && order != 2;
}
