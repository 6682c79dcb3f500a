#if defined(__s390x__)

#include <cstddef>
#include <sys/auxv.h>

#include "upper_forms.h"

namespace {

// Debian's baseline predates the vector facility, which came with the z13
// and which the kernel says it has enabled. The shared conversion is
// compiled for the z13 here, its always-inline parts included.
#pragma GCC push_options
#pragma GCC target("arch=z13")
#include "upper_vectors.h"
void upper_z13(char* data, std::size_t length) noexcept { upper_vectors<bytes16>(data, length); }
#pragma GCC pop_options

bool has_vector_facility() noexcept { return (getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0; }

constexpr named_form forms[] = {
    {"words", upper_words, runs_everywhere},
    {"z13", upper_z13, has_vector_facility},
};

}  // namespace

std::span<const named_form> upper_forms() noexcept { return forms; }

#endif
