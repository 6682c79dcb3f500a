#pragma once

// Installs a seccomp filter that allows, from then on, only what the copy
// does: read standard input, write standard output and standard error,
// close standard output, wait for a descriptor or a moment, and exit; and,
// `in_place`, move standard output forward from where it is. Every other call fails with ENOSYS; a stopped sleep that the kernel
// would resume ends early instead, which the copy's retry rides out. Needs
// PR_SET_NO_NEW_PRIVS set first.
// Returns whether the filter is in place; false where the kernel lacks or
// refuses filters, or the processor is not one it knows the calls of.
bool filter_system_calls(bool in_place) noexcept;
