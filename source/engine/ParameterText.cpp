#include "ParameterText.h"

#include "dsp/FiniteValue.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace vell
{
namespace
{
    // Fixed notation with the given decimals, or with 0 decimals general notation with six
    // significant digits (so integral values print without a point), always in the classic
    // locale.
    std::string formatNumber (double value, int decimals)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());

        if (decimals > 0)
            stream << std::fixed << std::setprecision (decimals);
        else
            stream << std::setprecision (6);

        stream << value;
        return stream.str();
    }

    std::string percentText (float value)
    {
        const float percent = value * 100.0f;
        const bool fractional = std::abs (percent - std::round (percent)) > 0.005f;
        return formatNumber (percent, fractional ? 1 : 0) + "%";
    }

    // The integer conversion stays defined because the value is finite.
    std::string hundredthsText (float value)
    {
        const auto steps = (long) std::nearbyint (value * 100.0f);
        return steps == 0 ? std::string ("Center") : std::to_string (steps);
    }

    std::string decibelText (float value)
    {
        return (value > 0.0f ? "+" : "") + formatNumber (value, 1) + " dB";
    }
} // namespace

std::string textOf (TextForm form, float value)
{
    value = finiteOrZero (value);

    switch (form)
    {
        case TextForm::percent: return percentText (value);
        case TextForm::hundredths: return hundredthsText (value);
        case TextForm::decibels: return decibelText (value);
        case TextForm::onOff: return value >= 0.5f ? "On" : "Off";
        case TextForm::choiceName: break;
    }
    return formatNumber (value, 0);
}

std::string textOf (const ParameterSpec& spec, float value)
{
    if (spec.textForm != TextForm::choiceName || spec.choices.empty())
        return textOf (spec.textForm, value);

    const auto index = (long) std::nearbyint (std::clamp (finiteOrZero (value), spec.minimum, spec.maximum) - spec.minimum);
    return std::string (spec.choices[(std::size_t) index]);
}

} // namespace vell
