#include "strtoupper.h"

#include <atomic>
#include <cstring>

#include "upper_forms.h"

namespace {

// The widest form this processor runs and is worth running; the first,
// words, runs everywhere.
const named_form& widest_form() noexcept {
    const std::span<const named_form> forms = upper_forms();
    std::size_t widest = forms.size() - 1;
    while (!forms[widest].runs_here() || !forms[widest].pays_here()) --widest;
    return forms[widest];
}

void choose_and_convert(char* data, std::size_t length) noexcept;
bool choose_and_convert_telling(char* data, std::size_t length) noexcept;

// Constant-initialised, so that a call made at any moment, even from another
// file's static constructor before main, finds a form to run: the first call
// of each kind chooses the widest and puts it in its own place. Threads that
// race on the first call all store the same form.
constinit std::atomic<upper_form> chosen{choose_and_convert};
constinit std::atomic<telling_form> chosen_telling{choose_and_convert_telling};

void choose_and_convert(char* data, std::size_t length) noexcept {
    const upper_form widest = widest_form().convert;
    chosen.store(widest, std::memory_order_relaxed);
    widest(data, length);
}

bool choose_and_convert_telling(char* data, std::size_t length) noexcept {
    const telling_form widest = widest_form().convert_telling;
    chosen_telling.store(widest, std::memory_order_relaxed);
    return widest(data, length);
}

}  // namespace

bool strtoupper_changes(char* string, std::size_t length) noexcept {
    return chosen_telling.load(std::memory_order_relaxed)(string, length);
}

char* strtoupper(char* string, std::size_t length) noexcept {
    chosen.load(std::memory_order_relaxed)(string, length);
    return string;
}

char* strtoupper(char* string) noexcept {
    return strtoupper(string, std::strlen(string));
}
