#pragma once

// The forms of the sized conversion, a-z to A-Z in place over `length`
// bytes. Every form gives the same result as the portable one, which is the
// reference; strtoupper picks the widest the processor has.

#include <cstddef>

void upper_portable(char* data, std::size_t length) noexcept;

#if defined(__x86_64__)
void upper_sse2(char* data, std::size_t length) noexcept;
// Only where has_avx2() says so.
void upper_avx2(char* data, std::size_t length) noexcept;
bool has_avx2() noexcept;
#endif
