#pragma once

// Write one line to standard error, "preprocessore: WHAT" or, given an
// ERROR, "preprocessore: WHAT: the system's text for it". complain returns
// the exit status of a failed run, 1; the status tells the failure even
// when standard error cannot.
void notify(const char* what) noexcept;
int complain(const char* what) noexcept;
int complain(const char* what, int error) noexcept;
