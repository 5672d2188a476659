#include "ParameterText.h"

#include "dsp/FiniteValue.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace vell
{
namespace
{
    juce::String limitLength (const juce::String& text, int maximumLength)
    {
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    // Fixed notation with the given decimals, or with 0 decimals general notation with six
    // significant digits (so integral values print without a point), always in the classic
    // locale.
    juce::String formatNumber (double value, int decimals)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());

        if (decimals > 0)
            stream << std::fixed << std::setprecision (decimals);
        else
            stream << std::setprecision (6);

        stream << value;
        return juce::String (stream.str());
    }
} // namespace

// A host may ask for the text of a value no parameter holds, NaN among them; like the sound,
// the text then shows 0 (and the tone's integer conversion stays defined).
juce::String percentText (float value, int maximumLength)
{
    const float percent = finiteOrZero (value) * 100.0f;
    const bool fractional = std::abs (percent - std::round (percent)) > 0.005f;
    return limitLength (formatNumber (percent, fractional ? 1 : 0) + "%", maximumLength);
}

juce::String toneText (float value, int maximumLength)
{
    const auto steps = (long) std::nearbyint (finiteOrZero (value) * 100.0f);
    return limitLength (steps == 0 ? juce::String ("Center") : juce::String (steps), maximumLength);
}

juce::String driveText (float value, int maximumLength)
{
    value = finiteOrZero (value);
    return limitLength ((value > 0.0f ? "+" : "") + formatNumber (value, 1) + " dB", maximumLength);
}

float percentFromText (const juce::String& text)
{
    return text.getFloatValue() * 0.01f;
}

} // namespace vell
