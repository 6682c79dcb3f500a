#pragma once

// The forms of the sized conversion, a-z to A-Z in place over `length`
// bytes. Every form gives the same result as the reference; strtoupper runs
// the widest the processor has.

#include <cstddef>
#include <span>

using upper_form = void (*)(char* data, std::size_t length) noexcept;

// Byte by byte, written plainly: what the tests hold the others against.
void upper_reference(char* data, std::size_t length) noexcept;

// A machine word at a time, 8 bytes or 4: for processors without a vector
// unit, where vectors would be spelled out lane by lane, slower than bytes.
void upper_words(char* data, std::size_t length) noexcept;

struct named_form {
    const char* name;
    upper_form convert;
    bool (*runs_here)() noexcept;  // whether this processor has what the form needs
};

inline bool runs_everywhere() noexcept { return true; }

// Every form this build holds, from words, which runs everywhere, to the
// widest; upper_forms.cpp says which each processor family has, and how it
// tells whether the processor runs each.
std::span<const named_form> upper_forms() noexcept;
