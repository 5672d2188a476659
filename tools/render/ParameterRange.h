#pragma once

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

inline constexpr ParameterRange massRange { 0.0f, 1.0f };
inline constexpr ParameterRange liftRange { 0.0f, 1.0f };
inline constexpr ParameterRange toneRange { -1.0f, 1.0f };
inline constexpr ParameterRange driveRange { -18.0f, 18.0f };

} // namespace vell::render
