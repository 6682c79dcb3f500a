// Copies standard input to standard output converted by one named form of
// the conversion, in the program's own blocks: what that form costs, to set
// beside the program, which runs the widest form the processor has.
//
// usage: run_form FORM < INPUT > OUTPUT    (FORM: reference, or a name from upper_forms())

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "fdio.h"
#include "upper_forms.h"

namespace {

upper_form named(std::string_view name) {
    if (name == "reference") return upper_reference;
    for (const named_form& form : upper_forms()) {
        if (name == form.name && form.runs_here()) return form.convert;
    }
    return nullptr;
}

char block[128 * 1024];

}  // namespace

int main(int argc, char** argv) {
    const upper_form convert = argc == 2 ? named(argv[1]) : nullptr;
    if (convert == nullptr) {
        std::fprintf(stderr, "usage: run_form FORM < INPUT > OUTPUT, FORM one that this processor runs\n");
        return 2;
    }
    for (;;) {
        const ssize_t got = read_some(STDIN_FILENO, block, sizeof block);
        if (got == 0) return 0;
        if (got < 0) break;
        const auto length = static_cast<std::size_t>(got);
        convert(block, length);
        if (!write_all(STDOUT_FILENO, block, length)) break;
    }
    std::fprintf(stderr, "run_form: %s\n", std::strerror(errno));
    return 1;
}
