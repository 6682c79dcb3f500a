#include "filter.h"

#include <cerrno>
#include <cstddef>

#include "diagnostic.h"
#include "fdio.h"
#include "strtoupper.h"

namespace {

// One buffer for the whole run keeps memory constant, however long the input
// or its lines.
constexpr std::size_t block_size = 128 * 1024;
alignas(64) char block[block_size];

}  // namespace

int filter(int in, int out) noexcept {
    for (;;) {
        const ssize_t got = read_some(in, block, sizeof block);
        if (got == 0) return 0;
        if (got < 0) return complain("read error", errno);
        const auto length = static_cast<std::size_t>(got);
        strtoupper(block, length);
        if (!write_all(out, block, length)) return complain("write error", errno);
    }
}
