#if !defined(__x86_64__) && !defined(__i386__) && !defined(__arm__) && !defined(__aarch64__) && \
    !defined(__s390x__)

#include "upper_forms.h"
#include "upper_vectors.h"

namespace {

#if defined(__VSX__)
// ppc64el: Debian's baseline, POWER8, has VSX.
void upper_vsx(char* data, std::size_t length) noexcept { upper_vectors<bytes16>(data, length); }

constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
    {"vsx", upper_vsx, runs_everywhere},
};
#else
// riscv64, mips64el and the rest: no vector unit at Debian's baseline.
constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
};
#endif

}  // namespace

std::span<const named_form> upper_forms() noexcept { return forms; }

#endif
