#include "upper_forms.h"

void upper_portable(char* data, std::size_t length) noexcept {
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        // Without a branch on the byte: a lowercase letter loses bit 5.
        const bool lowercase = static_cast<unsigned char>(byte - 'a') < 26;
        data[i] = static_cast<char>(byte ^ (lowercase << 5));
    }
}
