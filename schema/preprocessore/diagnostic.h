#pragma once

// Writes one line "preprocessore: WHAT: the system's text for ERROR" to
// standard error and returns the exit status of a failed run, 1.
int complain(const char* what, int error) noexcept;
