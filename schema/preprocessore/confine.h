#pragma once

// Takes from the process, for the rest of its life, all it has no use for
// once its descriptors are open, in layers that each stand alone: Landlock's
// rights, an open-file limit of 1 (and, `in_place`, a file-size limit of the
// output's size), and a system-call filter, on every thread. A layer the
// kernel lacks or refuses is left out, silently: the confinement is a
// defence, not the program's job. Sanitized builds and runs under valgrind
// go without the filter, whose refusals their runtime would meet.
// Returns false, having changed nothing, only where a thread the program did
// not start (a preloaded library's) could not be given the layers its own
// thread takes: Landlock before ABI 8 restricts one thread alone.
// `in_place` says the copy converts its file in place, and may seek.
bool confine(bool in_place) noexcept;

// The layers alone, for the tests. Landlock and the filter need
// PR_SET_NO_NEW_PRIVS, or the privilege to do without it.
bool restrict_rights() noexcept;    // Landlock
bool limit_descriptors() noexcept;  // RLIMIT_NOFILE of 1
bool limit_file_size() noexcept;    // RLIMIT_FSIZE of standard output's size, where it is a file
// filter_system_calls(in_place, hosting), in syscall_filter.h
