#pragma once

#include "FloatPair.h"

namespace vell
{

// The antialiased cubic clipper of CubicClip.h on both channels at once. Every branch of the
// scalar version is evaluated and the right one selected per lane, with the same arithmetic,
// so each lane equals the scalar result bit for bit; the quotient is formed even where it is
// not used (it may be 0/0 there, which is simply discarded).

inline FloatPair clipResidueIntegral (FloatPair x) noexcept
{
    const FloatPair ax = abs (x);
    const FloatPair x2 = x * x;
    const FloatPair inner = -x2 * x2 / 12.0f;
    const FloatPair outer = 0.6666667f * ax - 0.5f * x * x - 0.25f;
    return select (ax <= 1.0f, inner, outer);
}

inline FloatPair antialiasedClipResidue (FloatPair current, FloatPair previous) noexcept
{
    const FloatPair x1 = current;
    const FloatPair x0 = previous;

    const auto bothInCubicRegion = (abs (x1) <= 1.0f) & (abs (x0) <= 1.0f);
    const FloatPair cubic = -(x1 + x0) * (x1 * x1 + x0 * x0) / 12.0f;

    const auto bothOnOneRail = (min (x1, x0) >= 1.0f) | (max (x1, x0) <= -1.0f);
    const FloatPair rail = copysign (2.0f / 3.0f, x1) - (x1 + x0) / 2.0f;

    const auto tooClose = abs (x1 - x0) < 0.0005f;
    const FloatPair mid = (x1 + x0) / 2.0f;
    const FloatPair clamped = clamp (mid, -1.0f, 1.0f);
    const FloatPair midpoint = clamped - clamped * clamped * clamped / 3.0f - mid;

    const FloatPair quotient = (clipResidueIntegral (x1) - clipResidueIntegral (x0)) / (x1 - x0);

    return select (bothInCubicRegion, cubic, select (bothOnOneRail, rail, select (tooClose, midpoint, quotient)));
}

} // namespace vell
