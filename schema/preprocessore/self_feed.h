#pragma once

// Whether copying `in` to `out` would read back what it writes: both are the
// same regular file or the same block device, input remains, and the output
// lands on bytes not yet read, because `out` appends, or is ahead of `in`, or
// is the same open file (`<> f >&0`). Two opens at one offset (`< f 1<> f`)
// convert the file in place, since writing never overtakes reading, and are
// apart.
enum class feeding {
    apart,
    itself,
    // A system call the answer needs failed, errno says how: better to
    // refuse than to risk the file.
    unknown,
};

feeding feeds_itself(int in, int out) noexcept;
