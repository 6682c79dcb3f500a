#include <cerrno>
#include <unistd.h>

#include "confine.h"
#include "diagnostic.h"
#include "filter.h"
#include "self_feed.h"

// Arguments and environment are ignored, and the locale is never set, so the
// conversion is the same wherever the program runs. A driver may pass every
// pass the same arguments, so they change neither the output nor the status;
// a user who passes a file name is told, rather than left waiting.
int main(int argc, char**) {
    if (argc > 1)
        notify("version " PREPROCESSORE_VERSION ": arguments are ignored; it reads standard input only"
               " (see preprocessore(1))");
    const feeding feed = feeds_itself(STDIN_FILENO, STDOUT_FILENO);
    switch (feed) {
        case feeding::apart:
        case feeding::in_place: break;
        case feeding::itself: return complain("input file is output file");
        case feeding::unknown:
            return complain("cannot tell whether the input file is the output file", errno);
    }
    const streams copy = prepare_streams(STDIN_FILENO, STDOUT_FILENO, feed == feeding::in_place);
#if PREPROCESSORE_SANDBOX
    // After the start-up checks, before the first byte is read: from here
    // on, the program needs nothing but its open descriptors.
    if (!confine(copy.in_place)) return complain("cannot confine a thread it did not start");
#endif
    const int status = filter(copy);
    if (status != 0) return status;
    // Some file systems report a failed write only when the file is closed.
    // EBADF says standard output was never open: the copy succeeded, so it
    // had nothing to write there (a write would have failed), and nothing is
    // lost.
    if (close(STDOUT_FILENO) != 0 && errno != EBADF) return complain("write error", errno);
    return 0;
}
