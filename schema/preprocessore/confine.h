#pragma once

// Takes from the process, for the rest of its life, everything it has no
// use for once its descriptors are open, in three layers that each stand
// alone: Landlock's file-system and network rights and its scopes, an open-
// file limit of 1, and a system-call filter. What is left: read standard
// input, write standard output and standard error, close standard output,
// wait, sleep and exit.
//
// Returns whether every layer is in place (sanitized builds and runs
// under valgrind go without the filter, whose calls they would need). A layer the kernel lacks or
// refuses (qemu-user has none of them) is left out, silently: the
// confinement is a defence, not the program's job.
bool confine() noexcept;

// The layers, each on its own for the tests. The first and the last need
// PR_SET_NO_NEW_PRIVS, or the privilege to do without it.
bool restrict_rights() noexcept;     // Landlock
bool limit_descriptors() noexcept;   // RLIMIT_NOFILE of 1
// filter_system_calls(), in syscall_filter.h
