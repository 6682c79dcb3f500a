#pragma once

#include <sys/types.h>

#include "upper_forms.h"

// The copy's two descriptors, and what it must know of them, asked before
// the process is confined: from then on it can only read, write and wait.
struct streams {
    int in, out;
    bool whole_blocks;  // output opened O_DIRECT, which takes whole blocks only
    bool in_place;      // writing the bytes where they were read
    off_t start;        // in place, the output's offset at the start
};

streams prepare_streams(int in, int out, bool in_place) noexcept;

// Copies `in` to `out` block by block with a-z turned into A-Z. Returns the
// exit status: 0 at the end of the input, 1 after a read or a write error,
// which it reports. What was written before an error stays written.
int filter(const streams& copy) noexcept;

// The same with one given form of the conversion, in both its kinds (in
// place, the one that tells), for the benchmarks.
int filter_with(const streams& copy, upper_form convert, telling_form convert_telling) noexcept;
