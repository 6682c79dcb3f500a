#pragma once

// The forms of the sized conversion, a-z to A-Z in place over `length`
// bytes, each in two kinds: one that converts, and one that also tells
// whether it changed any byte, which in place is whether the bytes must be
// written back. The answer falls out of the conversion, where a copy and a
// compare would cost a second pass; but it costs an instruction a vector,
// which a copy that is not in place need not pay. Every form gives the same
// result, and the same answer, as the reference; strtoupper runs the widest
// the processor has.

#include <cstddef>
#include <span>

using upper_form = void (*)(char* data, std::size_t length) noexcept;
using telling_form = bool (*)(char* data, std::size_t length) noexcept;

// Byte by byte, written plainly: what the tests hold the others against.
void upper_reference(char* data, std::size_t length) noexcept;
bool upper_reference_telling(char* data, std::size_t length) noexcept;

// A machine word at a time, 8 bytes or 4: for processors without a vector
// unit, where vectors would be spelled out lane by lane, slower than bytes.
void upper_words(char* data, std::size_t length) noexcept;
bool upper_words_telling(char* data, std::size_t length) noexcept;

inline bool runs_everywhere() noexcept { return true; }

struct named_form {
    const char* name;
    upper_form convert;
    telling_form convert_telling;
    bool (*runs_here)() noexcept;  // whether this processor has what the form needs
    // Whether it is worth running here, where it runs: a form may slow the
    // processor down in other ways than its own speed shows.
    bool (*pays_here)() noexcept = runs_everywhere;
};

// Every form this build holds, from words, which runs everywhere, to the
// widest; upper_forms.cpp says which each processor family has, and how it
// tells whether the processor runs each.
std::span<const named_form> upper_forms() noexcept;
