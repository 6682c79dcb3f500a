// Each processor family's vector forms, and how the program tells whether
// the processor runs them: one branch of one ladder a family. Every family
// has the word form too, for processors without a vector unit.

#include "upper_forms.h"

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#elif defined(__arm__) || defined(__s390x__)
#include <sys/auxv.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
// s390x takes it under its own target, below.
#if !defined(__s390x__)
#include "upper_vectors.h"
#endif

namespace {

// The kind that does not tell, from a form built to tell or not.
template <telling_form form>
void untold(char* data, std::size_t length) noexcept {
    (void)form(data, length);
}

#if defined(__x86_64__) || defined(__i386__)

// SSE2 is in every x86-64, and in i386 processors from the Pentium 4 on, but
// not in Debian's i386 baseline (i686).
template <bool tell>
__attribute__((target("sse2"))) bool upper_sse2(char* data, std::size_t length) noexcept {
    return upper_vectors<bytes16, tell>(data, length);
}
template <bool tell>
__attribute__((target("avx2"))) bool upper_avx2(char* data, std::size_t length) noexcept {
    return upper_vectors<bytes32, tell>(data, length);
}

#if defined(__x86_64__)

// AVX-512 is written out in its own instructions rather than over the
// shared vector type: a comparison into a mask register and a subtraction
// under that mask take a step of 64 bytes in three instructions, and masked
// loads and stores take the tail without a copy or an overlap, touching
// nothing past it. Telling costs one operation on a mask register a step,
// so the one function serves both kinds. x86-64 only: on i386 a 64-lane
// mask is two registers.
using lanes = __mmask64;

__attribute__((target("avx512bw"), always_inline)) inline lanes upper_64_at(char* at, lanes which) noexcept {
    const __m512i vector = _mm512_maskz_loadu_epi8(which, at);
    const lanes lowercase =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(vector, _mm512_set1_epi8('a')), _mm512_set1_epi8(26));
    _mm512_mask_storeu_epi8(at, which, _mm512_mask_sub_epi8(vector, lowercase, vector, _mm512_set1_epi8(0x20)));
    return lowercase;
}

__attribute__((target("avx512bw"))) bool upper_avx512(char* data, std::size_t length) noexcept {
    constexpr std::size_t width = 64;
    lanes changed = 0;
    std::size_t i = 0;
    for (; i + width <= length; i += width) changed |= upper_64_at(data + i, ~lanes{0});
    if (i < length) changed |= upper_64_at(data + i, (lanes{1} << (length - i)) - 1);
    return changed != 0;
}

#endif

// glibc has asked the processor already, before main, and knows whether the
// kernel saves the wider registers; asking again would cost start-up time,
// since in a virtual machine every CPUID traps. Where the C library cannot
// say, libgcc asks.
#if __has_include(<sys/platform/x86.h>)
#define PREPROCESSORE_RUNS(feature, name) CPU_FEATURE_ACTIVE(feature)
#else
#define PREPROCESSORE_RUNS(feature, name) (__builtin_cpu_init(), __builtin_cpu_supports(name))
#endif
#if defined(__SSE2__)
constexpr auto has_sse2 = runs_everywhere;
#else
bool has_sse2() noexcept { return PREPROCESSORE_RUNS(SSE2, "sse2"); }
#endif
bool has_avx2() noexcept { return PREPROCESSORE_RUNS(AVX2, "avx2"); }

#if defined(__x86_64__)
bool has_avx512() noexcept { return PREPROCESSORE_RUNS(AVX512BW, "avx512bw"); }

// Intel's first cores with AVX-512BW, Skylake-SP and its successors Cascade
// Lake and Cooper Lake (and the Skylake-X desktops), lower the whole core's
// clock for some milliseconds after 512-bit instructions, which slows the
// rest of the program and whatever shares the core more than the wider step
// gains: there AVX2 stays. From Ice Lake on Intel's penalty for such light
// integer work is small, and AMD's cores, from Zen 4 on, have none: on an
// AMD EPYC a copy from the page cache took 0.96 times as long through it as
// through AVX2.
bool keeps_full_clock_at_512_bits() noexcept {
    __builtin_cpu_init();
    return !__builtin_cpu_is("skylake-avx512") && !__builtin_cpu_is("cascadelake") &&
           !__builtin_cpu_is("cooperlake");
}

#define PREPROCESSORE_AVX512_FORM \
    , {"avx512", untold<upper_avx512>, upper_avx512, has_avx512, keeps_full_clock_at_512_bits}
#else
#define PREPROCESSORE_AVX512_FORM
#endif

#define PREPROCESSORE_VECTOR_FORMS                                                                 \
    {"sse2", untold<upper_sse2<false>>, upper_sse2<true>, has_sse2},                               \
        {"avx2", untold<upper_avx2<false>>, upper_avx2<true>, has_avx2} PREPROCESSORE_AVX512_FORM

#elif defined(__aarch64__) || defined(__ARM_NEON) || defined(__VSX__)

// Every aarch64 has NEON, and so does a 32-bit Arm build for a baseline with
// it; ppc64el's baseline, POWER8, has VSX.
template <bool tell>
bool upper_vector(char* data, std::size_t length) noexcept {
    return upper_vectors<bytes16, tell>(data, length);
}

#if defined(__VSX__)
#define PREPROCESSORE_VECTOR_FORMS {"vsx", untold<upper_vector<false>>, upper_vector<true>, runs_everywhere}
#else
#define PREPROCESSORE_VECTOR_FORMS {"neon", untold<upper_vector<false>>, upper_vector<true>, runs_everywhere}
#endif

#elif defined(__arm__) && defined(__ARM_PCS_VFP)

// armhf: Debian's baseline, ARMv7 with VFPv3-D16, lacks NEON, which most of
// its processors have, and the kernel says which.
template <bool tell>
__attribute__((target("fpu=neon"))) bool upper_neon(char* data, std::size_t length) noexcept {
    return upper_vectors<bytes16, tell>(data, length);
}
bool has_neon() noexcept { return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0; }

#define PREPROCESSORE_VECTOR_FORMS {"neon", untold<upper_neon<false>>, upper_neon<true>, has_neon}

#elif defined(__s390x__)

// Debian's baseline predates the vector facility, which came with the z13
// and which the kernel says it has enabled. The shared conversion is
// compiled for the z13 here, its always-inline parts included.
#pragma GCC push_options
#pragma GCC target("arch=z13")
#include "upper_vectors.h"
template <bool tell>
bool upper_z13(char* data, std::size_t length) noexcept {
    return upper_vectors<bytes16, tell>(data, length);
}
#pragma GCC pop_options
bool has_vector_facility() noexcept { return (getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0; }

#define PREPROCESSORE_VECTOR_FORMS {"z13", untold<upper_z13<false>>, upper_z13<true>, has_vector_facility}

#else

// armel, riscv64, mips64el and the rest: no vector unit at Debian's
// baseline.
#define PREPROCESSORE_VECTOR_FORMS

#endif

constexpr named_form forms[] = {{"words", upper_words, upper_words_telling, runs_everywhere},
                                PREPROCESSORE_VECTOR_FORMS};

}  // namespace

std::span<const named_form> upper_forms() noexcept { return forms; }
