#pragma once
// An invariant of a fuzz target: when it fails, say which and abort, so that
// libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                                    \
    do {                                                                           \
        if (!(condition)) {                                                        \
            std::fprintf(stderr, "invariant violated: %s (%s:%d)\n", #condition,   \
                         __FILE__, __LINE__);                                      \
            std::abort();                                                          \
        }                                                                          \
    } while (0)
