#pragma once

#include <cstdlib>

// A property a fuzz target holds: a broken one ends the run as a crash libFuzzer keeps.
inline void fuzzCheck(bool condition) {
    if (!condition)
        std::abort();
}
