#include "strtoupper.h"

#include <cstring>

namespace {

// Branch-free so that the loop vectorises: a lowercase letter loses bit 5.
inline char upper(char byte) noexcept {
    const auto value = static_cast<unsigned char>(byte);
    const bool lowercase = static_cast<unsigned char>(value - 'a') < 26;
    return static_cast<char>(value ^ (lowercase << 5));
}

}  // namespace

char* strtoupper(char* string, std::size_t length) noexcept {
    for (std::size_t i = 0; i < length; ++i) string[i] = upper(string[i]);
    return string;
}

char* strtoupper(char* string) noexcept {
    return strtoupper(string, std::strlen(string));
}
