#pragma once

#include <sys/stat.h>

// Whether what is written on `out` comes back to be read on `in`, where
// both are sockets or terminals: a Unix socket whose peer is the other (the
// two ends of a socket pair) or itself; an Internet socket connected to the
// other's address, or to its own; the master and the slave of one
// pseudo-terminal, or its master alone while the slave echoes. False where
// the kernel cannot tell, or `input` and `output` are of other kinds.
bool reads_back(int in, const struct stat& input, int out, const struct stat& output) noexcept;
