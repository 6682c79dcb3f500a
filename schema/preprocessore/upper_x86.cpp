#include "upper_forms.h"

#if defined(__x86_64__)

#include "upper_vectors.h"

__attribute__((target("avx2"))) void upper_avx2(char* data, std::size_t length) noexcept {
    upper_vectors<bytes32>(data, length);
}

bool has_avx2() noexcept {
    // Called before main too, perhaps before libgcc has looked at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif
