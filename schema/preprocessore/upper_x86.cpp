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

}  // namespace

// A tail shorter than a vector is done as the block's last whole vector,
// overlapping bytes already done: converting a byte twice changes nothing,
// and nothing outside the block is touched.

void upper_sse2(char* data, std::size_t length) noexcept {
    if (length < 16) return upper_portable(data, length);
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) upper16_at(data + i);
    if (i < length) upper16_at(data + length - 16);
}

__attribute__((target("avx2"))) void upper_avx2(char* data, std::size_t length) noexcept {
    if (length < 32) return upper_sse2(data, length);
    std::size_t i = 0;
    for (; i + 128 <= length; i += 128) {
        upper32_at(data + i);
        upper32_at(data + i + 32);
        upper32_at(data + i + 64);
        upper32_at(data + i + 96);
    }
    for (; i + 32 <= length; i += 32) upper32_at(data + i);
    if (i < length) upper32_at(data + length - 32);
}

bool has_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif
