#pragma once

#include "engine/ControlRanges.h"

#include <string>

namespace vell::render
{

// The range of a float parameter in its own units, as the renderer checks values against it.
// The tests hold these against the processor's own parameters, so the two cannot drift apart.
struct ParameterRange
{
    float minimum;
    float maximum;

    bool contains (float value) const noexcept { return value >= minimum && value <= maximum; }

    // "0..1", "-18..18": how an error message quotes the range.
    std::string describe() const;
};

inline constexpr ParameterRange massRange { massControlRange.minimum, massControlRange.maximum };
inline constexpr ParameterRange liftRange { liftControlRange.minimum, liftControlRange.maximum };
inline constexpr ParameterRange toneRange { toneControlRange.minimum, toneControlRange.maximum };
inline constexpr ParameterRange driveRange { driveControlRange.minimum, driveControlRange.maximum };

} // namespace vell::render
