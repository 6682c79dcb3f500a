#pragma once

// Installs a seccomp filter, on every thread, that allows from then on only
// what the copy does: read standard input, write standard output and
// standard error, close standard output, wait for a descriptor or a
// moment, and exit; `in_place`, move standard output forward from where it
// is; and, `hosting` (a preloaded library's thread or signal handler runs
// in the process), start and end a thread and return from a handler. Every
// other call fails with ENOSYS, but another architecture's entry (i386's on
// x86-64), which kills the process; a stopped sleep that the kernel would
// resume ends early instead, which the copy's retry rides out. Needs
// PR_SET_NO_NEW_PRIVS set first.
// Returns whether the filter is in place; false where the kernel lacks or
// refuses filters, or a thread cannot take it.
bool filter_system_calls(bool in_place, bool hosting) noexcept;
