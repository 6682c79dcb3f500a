#if defined(__arm__) || defined(__aarch64__)

#include <sys/auxv.h>

#include "upper_forms.h"
#include "upper_vectors.h"

namespace {

#if defined(__ARM_NEON)
// Every aarch64 has NEON, and so does a 32-bit build for a baseline with it.
void upper_neon(char* data, std::size_t length) noexcept { upper_vectors<bytes16>(data, length); }

constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
    {"neon", upper_neon, runs_everywhere},
};
#elif defined(__ARM_PCS_VFP)
// armhf: Debian's baseline, ARMv7 with VFPv3-D16, lacks NEON, which most of
// its processors have, and the kernel says which.
__attribute__((target("fpu=neon"))) void upper_neon(char* data, std::size_t length) noexcept {
    upper_vectors<bytes16>(data, length);
}

bool has_neon() noexcept { return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0; }

constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
    {"neon", upper_neon, has_neon},
};
#else
// armel: soft floating point, with no unit to build NEON code for.
constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
};
#endif

}  // namespace

std::span<const named_form> upper_forms() noexcept { return forms; }

#endif
