#pragma once

#include <cstddef>

// The copy's block: one buffer for the whole run keeps memory constant,
// however long the input or its lines. 128 KiB measured as fast as any
// larger size, and it stays in the processor's cache between the read and
// the conversion. Aligned to the page, 4096 bytes, and a multiple of it, so
// that a descriptor opened O_DIRECT, which needs the disk's logical block
// size (512 or 4096 bytes) for both, works. The tests hold the copy to
// both boundaries.
constexpr std::size_t direct_io_alignment = 4096;
constexpr std::size_t block_size = std::size_t{128} * 1024;
static_assert(block_size % direct_io_alignment == 0);

// In place, the file is passed over or written back in pieces of this size,
// at offsets that are its multiples: the block of most file systems, and so
// the smallest hole a sparse file can hold there.
constexpr std::size_t file_block = 4096;
static_assert(block_size % file_block == 0 && file_block % direct_io_alignment == 0);
