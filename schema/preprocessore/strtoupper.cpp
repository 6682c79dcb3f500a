#include "strtoupper.h"

#include <cstring>

#include "upper_forms.h"

namespace {

using form = void (*)(char*, std::size_t) noexcept;

form widest_form() noexcept {
#if defined(__x86_64__)
    return has_avx2() ? upper_avx2 : upper_sse2;
#else
    return upper_portable;
#endif
}

// Chosen once, before main runs.
const form chosen = widest_form();

}  // namespace

char* strtoupper(char* string, std::size_t length) noexcept {
    chosen(string, length);
    return string;
}

char* strtoupper(char* string) noexcept {
    return strtoupper(string, std::strlen(string));
}
