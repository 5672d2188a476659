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

} // namespace vell
