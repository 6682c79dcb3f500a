#include "filter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

#include "block_size.h"
#include "diagnostic.h"
#include "fdio.h"
#include "strtoupper.h"

namespace {

alignas(direct_io_alignment) char str[block_size];

// Writes the `size` converted bytes at `data`, or, where they are as they
// were read in place, passes over them.
bool put(int out, const char* data, std::size_t size, bool changed) noexcept {
    return changed ? write_all(out, data, size) : lseek(out, static_cast<off_t>(size), SEEK_CUR) >= 0;
}

bool convert_and_write(int out, std::size_t length, upper_form convert) noexcept {
    convert(str, length);
    return write_all(out, str, length);
}

// In place, each of the file's blocks that the conversion leaves as it was
// is passed over rather than written back: that keeps a sparse file's
// holes, and spares uppercase text the writing. Neighbouring blocks that
// changed go out in one write. `at` is the output's offset at `str`.
bool convert_in_place(int out, off_t at, std::size_t length, telling_form convert) noexcept {
    std::size_t done = 0;   // bytes written or passed over
    bool changing = false;  // whether the bytes from `done` on changed
    for (std::size_t piece = 0; piece < length;) {
        const off_t offset = at + static_cast<off_t>(piece);
        const auto into_block = static_cast<std::size_t>(offset % static_cast<off_t>(file_block));
        const std::size_t end = std::min(length, piece + file_block - into_block);
        const bool changed = convert(str + piece, end - piece);
        if (changed != changing && piece > done) {
            if (!put(out, str + done, piece - done, changing)) return false;
            done = piece;
        }
        changing = changed;
        piece = end;
    }
    return put(out, str + done, length - done, changing);
}

}  // namespace

// Output opened O_DIRECT takes whole blocks only, so there each write waits
// for a full buffer, however the input arrives; only the last, partial block
// of an input that is not whole blocks still fails. A descriptor fcntl
// refuses is written as any other, and its write reports it. In place, the
// output's offset only places the file's blocks: were it unknown, they
// would be counted from the start of the copy, which keeps fewer holes.
streams prepare_streams(int in, int out, bool in_place) noexcept {
    const int flags = fcntl(out, F_GETFL);
    // Advice only: it widens read-ahead on a file, and a pipe or terminal
    // refusing it changes nothing.
    (void)posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    const off_t start = in_place ? std::max(lseek(out, 0, SEEK_CUR), off_t{0}) : 0;
    return {in, out, flags >= 0 && (flags & O_DIRECT) != 0, in_place, start};
}

int filter(const streams& copy) noexcept {
    return filter_with(
        copy, [](char* data, std::size_t length) noexcept { strtoupper(data, length); }, strtoupper_changes);
}

int filter_with(const streams& copy, upper_form convert, telling_form convert_telling) noexcept {
    for (off_t at = copy.start;;) {
        const ssize_t got = copy.whole_blocks ? read_full(copy.in, str, sizeof str)
                                              : read_some(copy.in, str, sizeof str);
        if (got == 0) return 0;
        if (got < 0) return complain("read error", errno);
        const auto length = static_cast<std::size_t>(got);
        const bool written = copy.in_place ? convert_in_place(copy.out, at, length, convert_telling)
                                           : convert_and_write(copy.out, length, convert);
        if (!written) return complain("write error", errno);
        at += got;
    }
}
