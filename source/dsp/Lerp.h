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
// holds still from frame to frame never mispredicts. Pure function, any thread.
template <typename Sample>
VELL_ALWAYS_INLINE Sample lerp (Sample a, Sample b, float t) noexcept
{
    const Sample zero (0.0f);

    // Endpoints on either side of zero: the two-product form cannot overshoot.
    const auto straddlesZero = (lessOrEqual (a, zero) & greaterOrEqual (b, zero))
                             | (greaterOrEqual (a, zero) & lessOrEqual (b, zero));
    const Sample straddling = t * b + (1.0f - t) * a;

    if (t == 1.0f)
        return select (straddlesZero, straddling, b);

    // Otherwise a + t (b - a), kept from passing b: from above where t > 1 equals b > a.
    const Sample x = a + t * (b - a);
    const auto rising = greater (b, a);
    const Sample bounded = t > 1.0f ? select (rising, max (b, x), min (b, x))
                                    : select (rising, min (b, x), max (b, x));

    return select (straddlesZero, straddling, bounded);
}

} // namespace vell
