#pragma once

#include <cmath>

namespace vell
{

// Single-precision maths whose result is the same float on every platform: the correctly
// rounded value. Maths libraries disagree in the last bit of their float functions, and a table
// filled from them would make one build sound a hair different from another. Every double
// library we ship on is within an ulp of double, so rounding its result to float gives the
// correctly rounded float unless the true value lies within about 2^-53 of half-way between two
// floats; the tests check the inputs the tables use against a higher-precision oracle.
// Not for the audio thread's inner loops: a double call costs more than its float sibling.
inline float correctlyRoundedSin (float x) noexcept { return (float) std::sin ((double) x); }
inline float correctlyRoundedTan (float x) noexcept { return (float) std::tan ((double) x); }
inline float correctlyRoundedExp2 (float x) noexcept { return (float) std::exp2 ((double) x); }
inline float correctlyRoundedPow (float x, float y) noexcept { return (float) std::pow ((double) x, (double) y); }

} // namespace vell
