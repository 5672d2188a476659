#pragma once

#include <bit>
#include <cstdint>

namespace vell
{

// Finite means the exponent field is not all ones. Tested on the bits so that the check still
// works in a translation unit built with fast-math, where std::isfinite may be folded away.
inline bool isFiniteValue (float x) noexcept
{
    constexpr std::uint32_t exponentMask = 0x7f800000u;
    return (std::bit_cast<std::uint32_t> (x) & exponentMask) != exponentMask;
}

// Infinity and NaN become 0 where they enter; everything else passes bit for bit.
inline float finiteOrZero (float x) noexcept
{
    return isFiniteValue (x) ? x : 0.0f;
}

// A sample as the Lift bank plays it: infinity and NaN read as 0, and a finite sample is held
// within +-2^100, far beyond any signal. The bank mixes several voices that each carry the dry
// sample, and such a mix of samples near the largest float can round past it to infinity;
// samples this far below it cannot. Anything smaller passes bit for bit.
inline float playableSample (float x) noexcept
{
    constexpr float limit = 0x1p100f;
    const float finite = finiteOrZero (x);
    return finite > limit ? limit : finite < -limit ? -limit : finite;
}

} // namespace vell
