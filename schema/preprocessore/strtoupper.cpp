#include "strtoupper.h"

#include <atomic>
#include <cstring>

#include "upper_forms.h"

namespace {

// The widest form this processor runs and is worth running; the first,
// words, runs everywhere.
upper_form widest_form() noexcept {
    const std::span<const named_form> forms = upper_forms();
    std::size_t widest = forms.size() - 1;
    while (!forms[widest].runs_here() || !forms[widest].pays_here()) --widest;
    return forms[widest].convert;
}

bool choose_and_convert(char* data, std::size_t length) noexcept;

// Constant-initialised, so that a call made at any moment, even from another
// file's static constructor before main, finds a form to run: the first call
// chooses the widest and puts it in its own place. Threads that race on the
// first call all store the same form.
constinit std::atomic<upper_form> chosen{choose_and_convert};

bool choose_and_convert(char* data, std::size_t length) noexcept {
    const upper_form widest = widest_form();
    chosen.store(widest, std::memory_order_relaxed);
    return widest(data, length);
}

}  // namespace

bool strtoupper_changes(char* string, std::size_t length) noexcept {
    return chosen.load(std::memory_order_relaxed)(string, length);
}

char* strtoupper(char* string, std::size_t length) noexcept {
    (void)strtoupper_changes(string, length);
    return string;
}

char* strtoupper(char* string) noexcept {
    return strtoupper(string, std::strlen(string));
}
