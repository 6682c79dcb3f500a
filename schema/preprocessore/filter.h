#pragma once

// Copies `in` to `out` block by block with a-z turned into A-Z. Returns the
// exit status: 0 at the end of the input, 1 after a read or a write error,
// which it reports, and 1 without writing when the output would be read back
// as input (see feeds_itself). What was written before an error stays
// written.
int filter(int in, int out) noexcept;
