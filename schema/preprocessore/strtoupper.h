#pragma once

#include <cstddef>

// ASCII only: a-z become A-Z; every other byte, NUL and 0x80 up included,
// keeps its value. The locale plays no part.

// Converts the text in place up to its first NUL and returns it.
char* strtoupper(char* string) noexcept;

// Converts exactly `length` bytes in place, NUL bytes included, and returns
// `string`.
char* strtoupper(char* string, std::size_t length) noexcept;

// The same conversion, telling whether it changed any byte: in place,
// whether the bytes must be written back.
bool strtoupper_changes(char* string, std::size_t length) noexcept;
