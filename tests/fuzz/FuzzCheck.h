#pragma once
// A broken invariant in a fuzz target is a crash libFuzzer reports with the input that caused it.

#include <cstdlib>

namespace kavro::fuzz {

inline void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace kavro::fuzz
