#pragma once

#include <algorithm>
#include <cmath>

namespace vell
{

// Gentle output ceiling of the Lift voices: transparent below 0.85, and at full Lift a large
// sample approaches +-1.2. Its strength follows lift squared, so a low Lift leaves peaks alone.
// Pure function, any thread.
inline float liftSoftClip (float y, float lift) noexcept
{
    const float excess = std::max (0.0f, std::abs (y) - 0.85f);
    return y - std::copysign (1.0f, y) * (lift * lift) * (excess * excess) / (excess + 0.35f);
}

} // namespace vell
