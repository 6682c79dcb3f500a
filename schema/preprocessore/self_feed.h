#pragma once

// Whether copying `in` to `out` would read back what it writes: both are one
// pipe, sockets or terminals that carry what is written back (read_back.h),
// or their bytes lie in one regular file or on one block device
// (through a loop device over the file, a partition of the device, or
// both), input remains, and the output lands on bytes not yet read, because
// `out` appends, or writes ahead of `in`, or is the same open file
// (`<> f >&0`).
enum class feeding {
    apart,
    itself,
    // Two open files at one place (`< f 1<> f`): the copy converts the bytes
    // where they lie, since writing never overtakes reading.
    in_place,
    // A system call or sysfs attribute the answer needs failed, errno says
    // how: better to refuse than to risk the file.
    unknown,
};

feeding feeds_itself(int in, int out) noexcept;
