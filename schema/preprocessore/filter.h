#pragma once

// Copies `in` to `out` block by block with a-z turned into A-Z. Returns the
// exit status: 0 at the end of the input, 1 after a read or a write error,
// which it reports. What was written before an error stays written.
int filter(int in, int out) noexcept;
