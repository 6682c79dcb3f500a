#pragma once

// The conversion written once over a vector type of the compiler's own
// (GCC's and Clang's vector extensions), so that every optimisation level
// from -O1 up gives vector code on any processor with a vector unit, without
// waiting on the auto-vectoriser.

#include <cstddef>

typedef unsigned char bytes16 __attribute__((vector_size(16)));
typedef unsigned char bytes32 __attribute__((vector_size(32)));

// Converts the `sizeof(bytes)` bytes at `at`, and where asked adds the
// lanes of the letters it found to `found` (a reference: a wide vector
// returned by value would cross an ABI the caller's processor model may not
// share). Adding 0x80 - 'a' moves a-z onto the 26 lowest signed byte values,
// so that one signed comparison, a single instruction on every vector unit,
// finds the letters; they lose bit 5. Always inlined, here and below, so
// that the code is built for its caller's instruction set.
template <typename bytes, bool tell>
__attribute__((always_inline)) inline void upper_vector_at(char* at, bytes& found) noexcept {
    // Comparing vectors gives a vector of signed lanes of the same width.
    using signed_bytes = decltype(bytes{} < bytes{});
    // The compiler's own copy: a fortified library's memcpy would keep the
    // vector in memory, which costs clang almost half the speed.
    bytes vector;
    __builtin_memcpy(&vector, at, sizeof vector);
    const auto shifted = reinterpret_cast<signed_bytes>(vector + static_cast<unsigned char>(0x80 - 'a'));
    const bytes letters = reinterpret_cast<bytes>(shifted < static_cast<signed char>(-0x80 + 26));
    vector ^= letters & 0x20;
    __builtin_memcpy(at, &vector, sizeof vector);
    if (tell) found |= letters;
}

// Whether any lane is set, word by word: once a call, so plain code serves.
template <typename bytes>
__attribute__((always_inline)) inline bool any_lane(const bytes& vector) noexcept {
    unsigned long long words[sizeof vector / sizeof(unsigned long long)];
    __builtin_memcpy(words, &vector, sizeof vector);
    unsigned long long any = 0;
    for (const unsigned long long word : words) any |= word;
    return any != 0;
}

// Converts `length` bytes one vector at a time, four to a turn, and where
// asked tells whether it changed any. A tail shorter than a vector is done
// as the block's last whole vector, overlapping bytes already done:
// converting a byte twice changes nothing, and nothing outside the block is
// touched. A block shorter than one vector goes through a vector-sized copy.
template <typename bytes, bool tell>
__attribute__((always_inline)) inline bool upper_vectors(char* data, std::size_t length) noexcept {
    constexpr std::size_t width = sizeof(bytes);
    bytes found = {};
    if (length < width) {
        // The compiler's copy here too: a fortified memcpy is always inlined,
        // and cannot be into a function built for another processor model.
        char copy[width] = {};
        __builtin_memcpy(copy, data, length);
        upper_vector_at<bytes, tell>(copy, found);
        __builtin_memcpy(data, copy, length);
        return tell && any_lane(found);
    }
    std::size_t i = 0;
    for (; i + 4 * width <= length; i += 4 * width) {
        upper_vector_at<bytes, tell>(data + i, found);
        upper_vector_at<bytes, tell>(data + i + width, found);
        upper_vector_at<bytes, tell>(data + i + 2 * width, found);
        upper_vector_at<bytes, tell>(data + i + 3 * width, found);
    }
    for (; i + width <= length; i += width) upper_vector_at<bytes, tell>(data + i, found);
    if (i < length) upper_vector_at<bytes, tell>(data + length - width, found);
    return tell && any_lane(found);
}
