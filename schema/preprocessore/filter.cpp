#include "filter.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>

#include "diagnostic.h"
#include "fdio.h"
#include "strtoupper.h"

namespace {

// One buffer for the whole run keeps memory constant, however long the input
// or its lines. 128 KiB measured as fast as any larger size, and it stays in
// the processor's cache between the read and the conversion.
//
// Aligned to the page, 4096 bytes, and read in multiples of it, so that a
// descriptor opened O_DIRECT, which needs the disk's logical block size (512
// or 4096 bytes) for both, works.
constexpr std::size_t direct_io_alignment = 4096;
constexpr std::size_t block_size = std::size_t{128} * 1024;
static_assert(block_size % direct_io_alignment == 0);
alignas(direct_io_alignment) char str[block_size];

}  // namespace

// Output opened O_DIRECT takes whole blocks only, so there each write waits
// for a full buffer, however the input arrives; only the last, partial block
// of an input that is not whole blocks still fails. A descriptor fcntl
// refuses is written as any other, and its write reports it.
streams prepare_streams(int in, int out) noexcept {
    const int flags = fcntl(out, F_GETFL);
    // Advice only: it widens read-ahead on a file, and a pipe or terminal
    // refusing it changes nothing.
    (void)posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    return {in, out, flags >= 0 && (flags & O_DIRECT) != 0};
}

int filter(const streams& copy) noexcept {
    for (;;) {
        const ssize_t got = copy.whole_blocks ? read_full(copy.in, str, sizeof str)
                                              : read_some(copy.in, str, sizeof str);
        if (got == 0) return 0;
        if (got < 0) return complain("read error", errno);
        const auto length = static_cast<std::size_t>(got);
        strtoupper(str, length);
        if (!write_all(copy.out, str, length)) return complain("write error", errno);
    }
}
