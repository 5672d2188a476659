#pragma once

#include "dsp/FiniteValue.h"
#include "engine/ParameterTable.h"

namespace vell::lv2
{

// A value a host wrote into a control port, as a user of the host means it: LV2 lets a host
// write any float. Positive infinity is the top of the range, negative infinity its bottom,
// and NaN (no value at all) the parameter's default; a finite value passes bit for bit, so it
// plays exactly as the same value set on the VST3 parameter.
inline float heldControlValue (const ParameterSpec& spec, float value) noexcept
{
    if (isFiniteValue (value))
        return value;
    if (value > 0.0f)
        return spec.maximum;
    if (value < 0.0f)
        return spec.minimum;
    return spec.defaultValue;
}

} // namespace vell::lv2
