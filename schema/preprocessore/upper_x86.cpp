#include "upper_forms.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace {

// Adding 0x80 - 'a' moves a-z onto the 26 lowest signed byte values, so one
// signed comparison finds the letters; they lose bit 5.
constexpr char shift = static_cast<char>(0x80 - 'a');
constexpr char past_z = static_cast<char>(0x80 + 26);
constexpr char case_bit = 0x20;

inline __m128i upper16(__m128i bytes) noexcept {
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(shift));
    const __m128i lowercase = _mm_cmplt_epi8(shifted, _mm_set1_epi8(past_z));
    return _mm_xor_si128(bytes, _mm_and_si128(lowercase, _mm_set1_epi8(case_bit)));
}

__attribute__((target("avx2"))) inline __m256i upper32(__m256i bytes) noexcept {
    const __m256i shifted = _mm256_add_epi8(bytes, _mm256_set1_epi8(shift));
    const __m256i lowercase = _mm256_cmpgt_epi8(_mm256_set1_epi8(past_z), shifted);
    return _mm256_xor_si256(bytes, _mm256_and_si256(lowercase, _mm256_set1_epi8(case_bit)));
}

inline void upper16_at(char* at) noexcept {
    auto* vector = reinterpret_cast<__m128i*>(at);
    _mm_storeu_si128(vector, upper16(_mm_loadu_si128(vector)));
}

__attribute__((target("avx2"))) inline void upper32_at(char* at) noexcept {
    auto* vector = reinterpret_cast<__m256i*>(at);
    _mm256_storeu_si256(vector, upper32(_mm256_loadu_si256(vector)));
}

// Converts `length` bytes, at least `width` of them, one vector at a time,
// four to a turn. A tail shorter than a vector is done as the block's last
// whole vector, overlapping bytes already done: converting a byte twice
// changes nothing, and nothing outside the block is touched. Always inlined,
// so that the vector code is built for its caller's instruction set.
template <std::size_t width, void (*convert_at)(char*) noexcept>
__attribute__((always_inline)) inline void convert_vectors(char* data, std::size_t length) noexcept {
    std::size_t i = 0;
    for (; i + 4 * width <= length; i += 4 * width) {
        convert_at(data + i);
        convert_at(data + i + width);
        convert_at(data + i + 2 * width);
        convert_at(data + i + 3 * width);
    }
    for (; i + width <= length; i += width) convert_at(data + i);
    if (i < length) convert_at(data + length - width);
}

}  // namespace

void upper_sse2(char* data, std::size_t length) noexcept {
    if (length < 16) return upper_portable(data, length);
    convert_vectors<16, upper16_at>(data, length);
}

__attribute__((target("avx2"))) void upper_avx2(char* data, std::size_t length) noexcept {
    if (length < 32) return upper_sse2(data, length);
    convert_vectors<32, upper32_at>(data, length);
}

bool has_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif
