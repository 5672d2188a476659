#pragma once

#include <cstdio>
#include <cstdlib>

namespace vell::fuzz
{

// A broken invariant ends the run the way a crash does, so the fuzzer keeps the input that
// broke it and the replay run fails.
inline void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "broken invariant: %s\n", what);
    std::abort();
}

} // namespace vell::fuzz
