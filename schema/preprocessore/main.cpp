#include <cerrno>
#include <unistd.h>

#include "diagnostic.h"
#include "filter.h"

// Arguments and environment are ignored, and the locale is never set, so the
// conversion is the same wherever the program runs.
int main() {
    const int status = filter(STDIN_FILENO, STDOUT_FILENO);
    // Some file systems report a failed write only when the file is closed.
    if (status == 0 && close(STDOUT_FILENO) != 0) return complain("write error", errno);
    return status;
}
