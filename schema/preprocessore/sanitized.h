#pragma once

// Whether this build runs under AddressSanitizer or LeakSanitizer, whose
// runtime makes calls of its own, at exit and all along, that the
// system-call filter would refuse; the tests ask the same.
#if defined(__SANITIZE_ADDRESS__)
#define PREPROCESSORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PREPROCESSORE_SANITIZED 1
#endif
#endif
