#pragma once

#include "ParameterTable.h"
#include "dsp/FiniteValue.h"

#include <cmath>

namespace vell
{

// A continuous value as the plug-in's framework-held parameters keep it once a host has set it:
// held to the range and rounded to the parameter's step, in the same float arithmetic as the
// framework's round trip through the normalised value (a second trip changes nothing). A format that hands the plug-in plain values (LV2)
// goes through this, so any host value plays exactly as the VST3 plays it. Infinity and NaN read
// as 0. Other kinds pass unchanged: a choice and a switch are read as the nearest item anyway.
inline float onParameterGrid (const ParameterSpec& spec, float value) noexcept
{
    if (spec.kind != ParameterKind::continuous)
        return value;

    const float start = spec.minimum, end = spec.maximum, step = spec.step;
    const auto snap = [&] (float v) {
        v = start + step * std::floor ((v - start) / step + 0.5f);
        return (v <= start) ? start : (v >= end ? end : v);
    };
    const auto toProportion = [&] (float v) {
        const float proportion = (snap (v) - start) / (end - start);
        return proportion < 0.0f ? 0.0f : (1.0f < proportion ? 1.0f : proportion);
    };
    const auto fromProportion = [&] (float proportion) {
        proportion = proportion < 0.0f ? 0.0f : (1.0f < proportion ? 1.0f : proportion);
        return snap (start + (end - start) * proportion);
    };

    return fromProportion (toProportion (finiteOrZero (value)));
}

} // namespace vell
