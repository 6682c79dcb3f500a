#pragma once

// Takes from the process, for the rest of its life, every right it has no
// use for once its descriptors are open: with Landlock, every file-system
// right the kernel knows (no file can be opened, made, removed, renamed or
// run), TCP bind and connect, and abstract sockets and signals outside the
// process; and with RLIMIT_NOFILE at 1, every new descriptor. Reading and
// writing the descriptors already open, poll and sleep still work.
//
// Returns whether the process is confined. Where the kernel refuses or
// lacks Landlock (ENOSYS under qemu-user, EOPNOTSUPP where it is built in
// but off, EPERM under some system-call filters), the process goes on as it
// was, silently: the confinement is a defence, not the program's job.
bool confine() noexcept;
