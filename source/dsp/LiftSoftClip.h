#pragma once

#include "FloatPair.h"

namespace vell
{

// Gentle output ceiling of the Lift voices: transparent below 0.85, and at full Lift a large
// sample approaches +-1.2. Its strength follows lift squared, so a low Lift leaves peaks alone.
// For a float or a FloatPair. Pure function, any thread.
template <typename Sample>
Sample liftSoftClip (Sample y, float lift) noexcept
{
    const Sample excess = max (Sample (0.0f), abs (y) - 0.85f);
    return y - copysign (Sample (1.0f), y) * (lift * lift) * (excess * excess) / (excess + 0.35f);
}

} // namespace vell
