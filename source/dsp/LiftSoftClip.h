#pragma once

#include "AlwaysInline.h"
#include "FloatPair.h"

namespace vell
{

// Gentle output ceiling of the Lift voices: transparent below 0.85, and at full Lift a large
// sample approaches +-1.2. Its strength follows lift squared, so a low Lift leaves peaks alone.
// For a float or a FloatPair. Pure function, any thread.
template <typename Sample>
VELL_ALWAYS_INLINE Sample liftSoftClip (Sample y, float lift) noexcept
{
    // Squaring an excess far above 1 could overflow (a trap in a host that unmasks it); there
    // e^2 / (e + 0.35) is e to within a rounding, so such an excess stands for itself.
    constexpr float hugeExcess = 0x1p60f;
    const Sample excess = max (Sample (0.0f), abs (y) - 0.85f);
    const Sample bounded = min (excess, Sample (hugeExcess));
    const float strength = lift * lift;
    const Sample pull = select (greater (excess, Sample (hugeExcess)), strength * excess,
                                strength * (bounded * bounded) / (bounded + 0.35f));
    return y - copysign (Sample (1.0f), y) * pull;
}

} // namespace vell
