#pragma once

#include "AlwaysInline.h"
#include "FloatPair.h"

namespace vell
{

// The cubic soft clipper shared by the Mass stage and the Surge voice, with first-order
// antiderivative antialiasing of its residue (clip(x) - x). For a float or a FloatPair: every
// piece is evaluated and the right one selected per lane, so a lane never depends on a branch
// and both instantiations give the same bits. A lane whose quotient is discarded divides by 1
// instead of by a difference that may be 0, so that a host running with floating-point traps
// on never sees 0/0. Pure functions, any thread.

template <typename Sample>
VELL_ALWAYS_INLINE Sample cubicClip (Sample x) noexcept
{
    const Sample bent = x - x * x * x / 3.0f;
    return select (greater (x, Sample (1.0f)), Sample (2.0f / 3.0f),
                   select (less (x, Sample (-1.0f)), Sample (-2.0f / 3.0f), bent));
}

// Antiderivative of the residue, zero at 0; both pieces meet at -1/12 for |x| = 1.
template <typename Sample>
VELL_ALWAYS_INLINE Sample clipResidueIntegral (Sample x) noexcept
{
    const Sample ax = abs (x);
    const Sample x2 = x * x;
    const Sample inner = -x2 * x2 / 12.0f;
    const Sample outer = 0.6666667f * ax - 0.5f * x * x - 0.25f;
    return select (lessOrEqual (ax, Sample (1.0f)), inner, outer);
}

// Mean of the residue over [previous, current]. Only the residue is averaged: the caller adds
// its own undelayed linear part, so the clean path gets no half-sample delay.
template <typename Sample>
VELL_ALWAYS_INLINE Sample antialiasedClipResidue (Sample current, Sample previous) noexcept
{
    const Sample x1 = current;
    const Sample x0 = previous;
    const Sample one (1.0f);

    const auto bothInCubicRegion = lessOrEqual (abs (x1), one) & lessOrEqual (abs (x0), one);
    const Sample cubic = -(x1 + x0) * (x1 * x1 + x0 * x0) / 12.0f;

    const auto bothOnOneRail = greaterOrEqual (min (x1, x0), one) | lessOrEqual (max (x1, x0), Sample (-1.0f));
    const Sample rail = copysign (Sample (2.0f / 3.0f), x1) - (x1 + x0) / 2.0f;

    const auto tooClose = less (abs (x1 - x0), Sample (0.0005f));
    const Sample mid = (x1 + x0) / 2.0f;
    const Sample clamped = clamp (mid, Sample (-1.0f), one);
    const Sample midpoint = clamped - clamped * clamped * clamped / 3.0f - mid;

    const Sample safeDifference = select (tooClose, one, x1 - x0);
    const Sample quotient = (clipResidueIntegral (x1) - clipResidueIntegral (x0)) / safeDifference;

    return select (bothInCubicRegion, cubic, select (bothOnOneRail, rail, select (tooClose, midpoint, quotient)));
}

} // namespace vell
