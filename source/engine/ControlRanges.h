#pragma once

#include "ParameterTable.h"

namespace vell
{

// The span of each continuous control in its own units, as the parameter table gives it: the
// plug-in's parameters offer exactly these and the engine holds whatever arrives to them.
struct ControlRange
{
    float minimum;
    float maximum;
};

constexpr ControlRange controlRangeOf (Parameter parameter) noexcept
{
    return { specOf (parameter).minimum, specOf (parameter).maximum };
}

inline constexpr ControlRange massControlRange = controlRangeOf (Parameter::mass);
inline constexpr ControlRange liftControlRange = controlRangeOf (Parameter::lift);
inline constexpr ControlRange toneControlRange = controlRangeOf (Parameter::massTone);
inline constexpr ControlRange driveControlRange = controlRangeOf (Parameter::massDrive);

} // namespace vell
