#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Skips the test for REASON, if there is one. Where the environment names
// REQUIRED, the machine is known to have what the test needs, and a skip
// would hide a lost test: it fails instead.
#define SKIP_OR_FAIL(reason, required)                  \
    do {                                                \
        const std::string why = reason;                 \
        if (!why.empty()) {                             \
            if (std::getenv(required)) FAIL() << why;   \
            GTEST_SKIP() << why;                        \
        }                                               \
    } while (false)
