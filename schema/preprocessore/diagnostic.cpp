/*
 * Formats messages in fixed stack buffers, cutting long ones short, and ignores a failed write to
 * standard error.
 */
#include "diagnostic.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "fdio.h"

void notify(const char* what) noexcept {
    char line[256];
    const int length = std::snprintf(line, sizeof line, "preprocessore: %s\n", what);
    if (length > 0) {
        // snprintf returns the uncut length: at 300, only the 255 bytes that fitted go out,
        // without the newline.
        const auto size = static_cast<std::size_t>(length);
        (void)write_all(STDERR_FILENO, line, size < sizeof line ? size : sizeof line - 1);
    }
}

int complain(const char* what) noexcept {
    notify(what);
    return 1;
}

int complain(const char* what, int error) noexcept {
    char reason[200];
    std::snprintf(reason, sizeof reason, "%s: %s", what, std::strerror(error));
    return complain(reason);
}
