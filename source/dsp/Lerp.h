#pragma once

#include "AlwaysInline.h"
#include "FloatPair.h"

namespace vell
{

// a + t (b - a) with the results of the common standard library's std::lerp, bit for bit
// (exact at both ends, monotonic), written out here because other standard libraries compute
// std::lerp differently and the product gives the same bits everywhere. For a float or a
// FloatPair with one t for every lane (a frame's mix amount). What depends on the signs of a
// and b is computed without a branch, so unpredictable signs (a signal against a steep
// high-pass of it) cost nothing; what depends on t alone is an ordinary branch, which a t that
// holds still from frame to frame never mispredicts. Pure functions, any thread.

// Endpoints on either side of zero (either may be zero), where the two-product form cannot
// overshoot and is the one taken: a <= 0 <= b or b <= 0 <= a, that is the smaller at most 0
// and the larger at least 0. A NaN endpoint straddles nothing: min (a, b) is a and
// max (b, a) is b wherever either is NaN (std::min and std::max return their first operand
// then), so a NaN a fails the first test and a NaN b the second.
template <typename Sample>
VELL_ALWAYS_INLINE auto endpointsStraddleZero (Sample a, Sample b) noexcept
{
    const Sample zero (0.0f);
    return lessOrEqual (min (a, b), zero) & greaterOrEqual (max (b, a), zero);
}

// lerp with what depends on the endpoints alone handed in: b - a, whether they straddle zero
// and whether b > a. Endpoints that stay put (a table's) work these out once, not per call.
template <typename Sample, typename Mask>
VELL_ALWAYS_INLINE Sample lerpFromEndpoints (Sample a, Sample b, Sample rise, Mask straddlesZero, Mask rising, float t) noexcept
{
    const Sample straddling = t * b + (1.0f - t) * a;

    if (t == 1.0f)
        return select (straddlesZero, straddling, b);

    // Otherwise a + t (b - a), kept from passing b: from above where t > 1 equals b > a.
    const Sample x = a + t * rise;
    const Sample bounded = t > 1.0f ? select (rising, max (b, x), min (b, x))
                                    : select (rising, min (b, x), max (b, x));

    return select (straddlesZero, straddling, bounded);
}

template <typename Sample>
VELL_ALWAYS_INLINE Sample lerp (Sample a, Sample b, float t) noexcept
{
    return lerpFromEndpoints (a, b, b - a, endpointsStraddleZero (a, b), greater (b, a), t);
}

// lerp with a t of its own in every lane (two frames side by side, each with its mix amount):
// each lane is what lerp (a, b, t) gives with that lane's t, bit for bit. What depends on t is
// selected lane by lane here, so it costs a few operations more than one t does, once for as
// many frames as share the register.
VELL_ALWAYS_INLINE FloatPair lerp (FloatPair a, FloatPair b, FloatPair t) noexcept
{
    const FloatPair one (1.0f);
    const FloatPair straddling = t * b + (one - t) * a;
    const FloatPair x = a + t * (b - a);

    // Past b from above where t > 1 equals b > a: there the larger of b and x, else the smaller.
    const PairMask fromAbove = (t > one) == (b > a);
    const FloatPair bounded = select (fromAbove, max (b, x), min (b, x));

    return select (endpointsStraddleZero (a, b), straddling, select (t == one, b, bounded));
}

} // namespace vell
