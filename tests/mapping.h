#pragma once

// The tests' model of the conversion, written from its documentation range
// by range, independently of the program's code.

#include <string>

struct Range {
    unsigned first, last;
    int change;
};

inline constexpr Range documented_mapping[] = {
    {0x00, 0x60, 0},
    {0x61, 0x7A, -0x20},  // a-z
    {0x7B, 0xFF, 0},      // the rest of ASCII and every byte from 0x80 up
};

inline char documented_upper(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    for (const Range& range : documented_mapping) {
        if (value >= range.first && value <= range.last) return static_cast<char>(value + range.change);
    }
    return byte;
}

inline std::string uppercased(std::string text) {
    for (char& c : text) c = documented_upper(c);
    return text;
}

inline std::string every_byte_value() {
    std::string all;
    for (unsigned value = 0; value < 256; ++value) all += static_cast<char>(value);
    return all;
}
