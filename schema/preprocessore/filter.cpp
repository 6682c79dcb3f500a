#include "filter.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "block_size.h"
#include "diagnostic.h"
#include "fdio.h"
#include "strtoupper.h"

namespace {

alignas(direct_io_alignment) char str[block_size];
// In place, a block as it was read, so that one the conversion leaves as it
// was is passed over rather than written back: that keeps a sparse file's
// holes, and spares already uppercase text the writing. Untouched, and so
// no memory, otherwise.
char as_read[block_size];

}  // namespace

// Output opened O_DIRECT takes whole blocks only, so there each write waits
// for a full buffer, however the input arrives; only the last, partial block
// of an input that is not whole blocks still fails. A descriptor fcntl
// refuses is written as any other, and its write reports it.
streams prepare_streams(int in, int out, bool in_place) noexcept {
    const int flags = fcntl(out, F_GETFL);
    // Advice only: it widens read-ahead on a file, and a pipe or terminal
    // refusing it changes nothing.
    (void)posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    return {in, out, flags >= 0 && (flags & O_DIRECT) != 0, in_place};
}

int filter(const streams& copy) noexcept {
    return filter_with(copy, [](char* data, std::size_t length) noexcept { strtoupper(data, length); });
}

int filter_with(const streams& copy, upper_form convert) noexcept {
    for (;;) {
        const ssize_t got = copy.whole_blocks ? read_full(copy.in, str, sizeof str)
                                              : read_some(copy.in, str, sizeof str);
        if (got == 0) return 0;
        if (got < 0) return complain("read error", errno);
        const auto length = static_cast<std::size_t>(got);
        if (copy.in_place) std::memcpy(as_read, str, length);
        convert(str, length);
        const bool unchanged = copy.in_place && std::memcmp(as_read, str, length) == 0;
        const bool written = unchanged ? lseek(copy.out, got, SEEK_CUR) >= 0 : write_all(copy.out, str, length);
        if (!written) return complain("write error", errno);
    }
}
