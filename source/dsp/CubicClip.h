#pragma once

#include <algorithm>
#include <cmath>

namespace vell
{

// The cubic soft clipper shared by the Mass stage and the Surge voice, with first-order
// antiderivative antialiasing of its residue (clip(x) - x). Pure functions, any thread.

inline float cubicClip (float x) noexcept
{
    if (x > 1.0f)
        return 2.0f / 3.0f;
    if (x < -1.0f)
        return -2.0f / 3.0f;
    return x - x * x * x / 3.0f;
}

// Antiderivative of the residue, zero at 0; both pieces meet at -1/12 for |x| = 1.
inline float clipResidueIntegral (float x) noexcept
{
    const float ax = std::abs (x);
    if (ax <= 1.0f)
    {
        const float x2 = x * x;
        return -x2 * x2 / 12.0f;
    }
    return 0.6666667f * ax - 0.5f * x * x - 0.25f;
}

// Mean of the residue over [previous, current]. Only the residue is averaged: the caller adds
// its own undelayed linear part, so the clean path gets no half-sample delay.
inline float antialiasedClipResidue (float current, float previous) noexcept
{
    const float x1 = current;
    const float x0 = previous;

    if (std::abs (x1) <= 1.0f && std::abs (x0) <= 1.0f)
        return -(x1 + x0) * (x1 * x1 + x0 * x0) / 12.0f;

    if (std::min (x1, x0) >= 1.0f || std::max (x1, x0) <= -1.0f)
        return std::copysign (2.0f / 3.0f, x1) - (x1 + x0) / 2.0f;

    if (std::abs (x1 - x0) < 0.0005f)
    {
        const float mid = (x1 + x0) / 2.0f;
        const float clamped = std::clamp (mid, -1.0f, 1.0f);
        return clamped - clamped * clamped * clamped / 3.0f - mid;
    }

    return (clipResidueIntegral (x1) - clipResidueIntegral (x0)) / (x1 - x0);
}

} // namespace vell
