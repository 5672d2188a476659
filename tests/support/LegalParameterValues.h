#pragma once

// Every value a parameter can hold, as a host holds it (0 to 1), and the text the product gives
// it: what a host's parameter list and the processor itself must both show.

#include "ExpectedParameters.h"

#include "engine/ParameterTable.h"
#include "engine/ParameterText.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace vell::testing
{

// Legal values across the range: interval steps, items or switch positions.
inline int numValuesOf (const expected::ParameterRow& row)
{
    return (int) std::lround ((row.maximum - row.minimum) / row.step) + 1;
}

// The k-th legal value, from the low end, as a host sets it.
inline float hostValueOf (const expected::ParameterRow& row, int k)
{
    return (float) k * (1.0f / (float) (numValuesOf (row) - 1));
}

// The product's text for the k-th legal value in the parameter's own units.
inline std::string productTextOf (const expected::ParameterRow& row, int k)
{
    for (const auto& spec : parameterTable)
        if (spec.id == row.id)
            return textOf (spec, row.minimum + (float) k * row.step);
    throw std::runtime_error ("no parameter " + std::string (row.id) + " in the product's table");
}

} // namespace vell::testing
