#if defined(__x86_64__) || defined(__i386__)

#include "upper_forms.h"
#include "upper_vectors.h"

namespace {

// SSE2 is in every x86-64, and in i386 processors from the Pentium 4 on, but
// not in Debian's i386 baseline (i686).
__attribute__((target("sse2"))) void upper_sse2(char* data, std::size_t length) noexcept {
    upper_vectors<bytes16>(data, length);
}

__attribute__((target("avx2"))) void upper_avx2(char* data, std::size_t length) noexcept {
    upper_vectors<bytes32>(data, length);
}

// glibc has asked the processor already, before main, and knows whether
// the kernel saves the wider registers; asking again would cost start-up
// time, since in a virtual machine every CPUID instruction traps. Where the
// C library cannot say, libgcc asks, before main too.
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
bool has_avx2() noexcept { return CPU_FEATURE_ACTIVE(AVX2); }
#if !defined(__SSE2__)
bool has_sse2() noexcept { return CPU_FEATURE_ACTIVE(SSE2); }
#endif
#else
bool has_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#if !defined(__SSE2__)
bool has_sse2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
#endif
#endif
#if defined(__SSE2__)
constexpr auto has_sse2 = runs_everywhere;
#endif

constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
    {"sse2", upper_sse2, has_sse2},
    {"avx2", upper_avx2, has_avx2},
};

}  // namespace

std::span<const named_form> upper_forms() noexcept { return forms; }

#endif
