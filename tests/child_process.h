#pragma once

// Runs the built program as a child process with its standard streams wired
// as a test asks, and collects what it did.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "build_paths.h"

// How one of the child's standard streams is wired.
struct Stream {
    enum class Kind {
        captured,    // a pipe: stdin is fed the run's input, stdout and stderr are collected
        descriptor,  // a descriptor the test opened and keeps (opened O_CLOEXEC)
        closed,      // not open at all
    };
    Kind kind = Kind::captured;
    int fd = -1;

    static Stream from(int fd) { return {Kind::descriptor, fd}; }
    static Stream none() { return {Kind::closed, -1}; }
};

struct Launch {
    std::vector<std::string> command = program_command;
    std::vector<std::string> environment;  // the child's whole environment
    Stream in, out, err;

    std::string input;                    // fed through a captured stdin
    std::vector<std::size_t> pieces;      // sizes of the feeding writes, cycled; empty: one write
    std::chrono::milliseconds pause{0};   // between feeding writes
    std::size_t drain_piece = 64 * 1024;  // reads of a captured stdout
    std::chrono::milliseconds drain_pause{0};
    bool nonblocking_in = false;   // O_NONBLOCK on the child's end of a captured stdin
    bool nonblocking_out = false;  // and of a captured stdout

    std::function<void()> in_child;       // after the streams are wired, before exec
    std::function<void(pid_t)> meanwhile;  // on a thread of its own while the child runs
};

struct Outcome {
    int exit_code = -1;  // -1 if killed by a signal
    int signal = 0;
    std::string out, err;
};

Outcome run(const Launch& run);
