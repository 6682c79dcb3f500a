// Copies standard input to standard output converted by one named form of
// the conversion, through the program's own loop: what that form costs, to
// set beside the program, which runs the widest form the processor has.
//
// usage: run_form FORM < INPUT > OUTPUT    (FORM: reference, or a name from upper_forms())

#include <cstdio>
#include <string_view>
#include <unistd.h>

#include "filter.h"
#include "upper_forms.h"

namespace {

const named_form* named(std::string_view name) {
    static constexpr named_form reference{"reference", upper_reference, upper_reference_telling, runs_everywhere};
    if (name == reference.name) return &reference;
    for (const named_form& form : upper_forms()) {
        if (name == form.name && form.runs_here()) return &form;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const named_form* form = argc == 2 ? named(argv[1]) : nullptr;
    if (form == nullptr) {
        std::fprintf(stderr, "usage: run_form FORM < INPUT > OUTPUT, FORM one that this processor runs\n");
        return 2;
    }
    return filter_with(prepare_streams(STDIN_FILENO, STDOUT_FILENO, false), form->convert, form->convert_telling);
}
