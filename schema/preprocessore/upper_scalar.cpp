#include <algorithm>
#include <cstdint>

#include "upper_forms.h"

namespace {

// Byte by byte; telling whether it changed a byte only where asked, so that
// the form that does not tell pays nothing for it. Likewise below.
template <bool tell>
bool upper_bytes(char* data, std::size_t length) noexcept {
    bool changed = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] >= 'a' && data[i] <= 'z') {
            data[i] = static_cast<char>(data[i] - 'a' + 'A');
            if (tell) changed = true;
        }
    }
    return changed;
}

using word = std::uintptr_t;
constexpr word each_byte = ~word{0} / 0xff;  // 0x01 in every byte
constexpr word high_bits = each_byte * 0x80;

// Every byte of the word at once, with no carry from one byte into the next:
// on its low seven bits, adding 0x80 - 'a' sets bit 7 from 'a' up, and
// adding 0x7f - 'z' sets it above 'z'; a byte from 0x80 up is no letter.
// Returns bit 5 of each lowercase letter, the bit it loses. The order of the
// bytes plays no part, so big-endian processors are served alike.
word case_bits(word bytes) noexcept {
    const word low = bytes & ~high_bits;
    const word from_a = low + each_byte * (0x80 - 'a');
    const word above_z = low + each_byte * (0x7f - 'z');
    return (from_a & ~above_z & ~bytes & high_bits) >> 2;
}

// Converts the word at `at`, which is aligned to a word, and adds the bits
// it cleared to `cleared`.
template <bool tell>
void upper_word_at(char* at, word& cleared) noexcept {
    char* const aligned = static_cast<char*>(__builtin_assume_aligned(at, sizeof(word)));
    word bytes;
    __builtin_memcpy(&bytes, aligned, sizeof bytes);
    const word bits = case_bits(bytes);
    bytes ^= bits;
    __builtin_memcpy(aligned, &bytes, sizeof bytes);
    if (tell) cleared |= bits;
}

// Processors without a vector unit often cannot load a word from an address
// that is not a multiple of its size, and spell such a load out byte by
// byte: the bytes before the first word boundary, and after the last, are
// converted one at a time. Four words a turn.
template <bool tell>
bool upper_word_by_word(char* data, std::size_t length) noexcept {
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(data) % sizeof(word);
    std::size_t i = misaligned == 0 ? 0 : std::min(length, sizeof(word) - misaligned);
    bool changed = upper_bytes<tell>(data, i);
    word cleared = 0;
    for (; i + 4 * sizeof(word) <= length; i += 4 * sizeof(word)) {
        upper_word_at<tell>(data + i, cleared);
        upper_word_at<tell>(data + i + sizeof(word), cleared);
        upper_word_at<tell>(data + i + 2 * sizeof(word), cleared);
        upper_word_at<tell>(data + i + 3 * sizeof(word), cleared);
    }
    for (; i + sizeof(word) <= length; i += sizeof(word)) upper_word_at<tell>(data + i, cleared);
    changed |= upper_bytes<tell>(data + i, length - i);
    return changed || cleared != 0;
}

}  // namespace

void upper_reference(char* data, std::size_t length) noexcept { (void)upper_bytes<false>(data, length); }
bool upper_reference_telling(char* data, std::size_t length) noexcept { return upper_bytes<true>(data, length); }
void upper_words(char* data, std::size_t length) noexcept { (void)upper_word_by_word<false>(data, length); }
bool upper_words_telling(char* data, std::size_t length) noexcept { return upper_word_by_word<true>(data, length); }
