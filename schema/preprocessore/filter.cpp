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
constexpr std::size_t block_size = std::size_t{128} * 1024;
alignas(64) char str[block_size];

}  // namespace

int filter(int in, int out) noexcept {
    // Advice only: it widens read-ahead on a file, and a pipe or terminal
    // refusing it changes nothing.
    (void)posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        const ssize_t got = read_some(in, str, sizeof str);
        if (got == 0) return 0;
        if (got < 0) return complain("read error", errno);
        const auto length = static_cast<std::size_t>(got);
        strtoupper(str, length);
        if (!write_all(out, str, length)) return complain("write error", errno);
    }
}
