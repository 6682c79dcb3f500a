#pragma once

// The program's lines on standard error, as the tests expect them.

#include <string>

inline const std::string input_is_output = "preprocessore: input file is output file\n";
inline const std::string thread_not_confined = "preprocessore: cannot confine a thread it did not start\n";

// "preprocessore: WHAT: ERROR", as for a read or write error.
inline std::string diagnostic(const std::string& what, const std::string& error) {
    return "preprocessore: " + what + ": " + error + "\n";
}

inline std::string cannot_tell(const std::string& error) {
    return diagnostic("cannot tell whether the input file is the output file", error);
}
