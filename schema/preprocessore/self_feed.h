#pragma once

// Whether copying `in` to `out` would read back what it writes: both are the
// same regular file, input remains, and the output lands on bytes not yet
// read, because `out` appends, or is ahead of `in`, or is the same open file
// (`<> f >&0`). Two opens at one offset (`< f 1<> f`) convert the file in
// place, since writing never overtakes reading, and are allowed. Where a
// system call the answer needs is refused, the answer is yes: better to
// refuse than to risk the file.
bool feeds_itself(int in, int out) noexcept;
