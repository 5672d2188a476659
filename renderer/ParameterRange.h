#pragma once

#include "engine/ParameterTable.h"

#include <string>

namespace vell::render
{

// The range of a float parameter in its own units, as the renderer checks values against it.
struct ParameterRange
{
    float minimum;
    float maximum;

    bool contains (float value) const noexcept { return value >= minimum && value <= maximum; }

    // "0..1", "-18..18": how an error message quotes the range.
    std::string describe() const;
};

constexpr ParameterRange rangeOf (Parameter parameter) noexcept
{
    return { specOf (parameter).minimum, specOf (parameter).maximum };
}

inline constexpr ParameterRange massRange = rangeOf (Parameter::mass);
inline constexpr ParameterRange liftRange = rangeOf (Parameter::lift);

} // namespace vell::render
