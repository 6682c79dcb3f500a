/*
 * Uppercases ASCII in place: 'c' - 'a' + 'A' gives 'C'.
 */
#include "upper_forms.h"

void upper_reference(char* data, std::size_t length) noexcept {
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] >= 'a' && data[i] <= 'z') data[i] = static_cast<char>(data[i] - 'a' + 'A');
    }
}
