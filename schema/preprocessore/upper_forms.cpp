// Each processor family's vector forms, and how the program tells whether
// the processor runs them: one branch of one ladder a family. Every family
// has the word form too, for processors without a vector unit.

#include "upper_forms.h"

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#elif defined(__arm__) || defined(__s390x__)
#include <sys/auxv.h>
#endif
// s390x takes it under its own target, below.
#if !defined(__s390x__)
#include "upper_vectors.h"
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)

// SSE2 is in every x86-64, and in i386 processors from the Pentium 4 on, but
// not in Debian's i386 baseline (i686).
__attribute__((target("sse2"))) void upper_sse2(char* data, std::size_t length) noexcept {
    upper_vectors<bytes16>(data, length);
}
__attribute__((target("avx2"))) void upper_avx2(char* data, std::size_t length) noexcept {
    upper_vectors<bytes32>(data, length);
}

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

#define PREPROCESSORE_VECTOR_FORMS {"sse2", upper_sse2, has_sse2}, {"avx2", upper_avx2, has_avx2}

#elif defined(__aarch64__) || defined(__ARM_NEON) || defined(__VSX__)

// Every aarch64 has NEON, and so does a 32-bit Arm build for a baseline with
// it; ppc64el's baseline, POWER8, has VSX.
void upper_vector(char* data, std::size_t length) noexcept { upper_vectors<bytes16>(data, length); }

#if defined(__VSX__)
#define PREPROCESSORE_VECTOR_FORMS {"vsx", upper_vector, runs_everywhere}
#else
#define PREPROCESSORE_VECTOR_FORMS {"neon", upper_vector, runs_everywhere}
#endif

#elif defined(__arm__) && defined(__ARM_PCS_VFP)

// armhf: Debian's baseline, ARMv7 with VFPv3-D16, lacks NEON, which most of
// its processors have, and the kernel says which.
__attribute__((target("fpu=neon"))) void upper_neon(char* data, std::size_t length) noexcept {
    upper_vectors<bytes16>(data, length);
}
bool has_neon() noexcept { return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0; }

#define PREPROCESSORE_VECTOR_FORMS {"neon", upper_neon, has_neon}

#elif defined(__s390x__)

// Debian's baseline predates the vector facility, which came with the z13
// and which the kernel says it has enabled. The shared conversion is
// compiled for the z13 here, its always-inline parts included.
#pragma GCC push_options
#pragma GCC target("arch=z13")
#include "upper_vectors.h"
void upper_z13(char* data, std::size_t length) noexcept { upper_vectors<bytes16>(data, length); }
#pragma GCC pop_options
bool has_vector_facility() noexcept { return (getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0; }

#define PREPROCESSORE_VECTOR_FORMS {"z13", upper_z13, has_vector_facility}

#else

// armel, riscv64, mips64el and the rest: no vector unit at Debian's
// baseline.
#define PREPROCESSORE_VECTOR_FORMS

#endif

constexpr named_form forms[] = {{"words", upper_words, runs_everywhere}, PREPROCESSORE_VECTOR_FORMS};

}  // namespace

std::span<const named_form> upper_forms() noexcept { return forms; }
