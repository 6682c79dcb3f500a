/*
 * Converts a-z to A-Z in steps of 16-byte vectors.
 */
#include "upper_forms.h"
#include "upper_vectors.h"

void upper_portable(char* data, std::size_t length) noexcept {
    upper_vectors<bytes16>(data, length);
}
