#pragma once

#include "ParameterTable.h"
#include "dsp/FiniteValue.h"

#include <cmath>

namespace vell
{

// A continuous value as the plug-in's framework-held parameters keep it once a host has set it:
// held to the range and rounded to the parameter's step, in the same float arithmetic as the
// framework's round trip through the normalised value (a second trip changes nothing). A format that hands the plug-in plain values (LV2)
// goes through this, so any finite host value plays exactly as the VST3 plays it. Infinity and
// NaN read as 0 here; the LV2 plug-in gives them their meaning before (lv2/HostControlValue.h).
// Other kinds pass unchanged: a choice and a switch are read as the nearest item anyway.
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

// The grid point nearest a continuous value as the float nearest its decimal: 8.8 where the
// float steps add up to 8.8000011. It is what a value written for a host to keep, show and save
// should hold, and it plays exactly as the value it came from (the grid takes both to the same
// point). Other kinds pass unchanged.
inline float decimalGridPoint (const ParameterSpec& spec, float value) noexcept
{
    if (spec.kind != ParameterKind::continuous)
        return value;

    // The decimal places the step has: 0.1 has one, 0.001 three.
    double scale = 1.0;
    for (int places = 0; places < 9; ++places, scale *= 10.0)
    {
        const double scaled = (double) spec.step * scale;
        if (std::abs (scaled - std::nearbyint (scaled)) < 1.0e-4 * scaled)
            break;
    }
    return (float) (std::nearbyint ((double) onParameterGrid (spec, value) * scale) / scale);
}

} // namespace vell
