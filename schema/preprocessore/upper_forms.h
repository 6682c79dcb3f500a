#pragma once

// The forms of the sized conversion, a-z to A-Z in place over `length`
// bytes. Every form gives the same result as the reference; strtoupper picks
// the widest the processor has.

#include <cstddef>

// Byte by byte, written plainly: what the tests hold the others against.
void upper_reference(char* data, std::size_t length) noexcept;

// 16-byte vectors, for every processor: SSE2 on x86-64, NEON on aarch64;
// where there is no vector unit the compiler spells them out in scalar code.
void upper_portable(char* data, std::size_t length) noexcept;

#if defined(__x86_64__)
// 32-byte vectors; only where has_avx2() says so.
void upper_avx2(char* data, std::size_t length) noexcept;
bool has_avx2() noexcept;
#endif
