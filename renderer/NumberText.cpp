/*
 * Reads and writes numbers with from_chars and to_chars, which ignore the locale. The public
 * parsers share one template that accepts a text only if the number fills it completely; the
 * floating-point ones then also turn away infinities and NaN.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace vell::render
{
namespace
{
    std::string_view withoutLeadingPlus (std::string_view text)
    {
        // "+6" for a drive reads naturally; "+-6" and "++6" must not.
        if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
            text.remove_prefix (1);
        return text;
    }

    // from_chars takes no leading plus, so one is stripped first. It stops at the first character
    // that does not fit: "12x" leaves stop before the end and is refused, as is "1.5" read as an
    // int. A value out of range comes back as an error.
    template <typename Number>
    std::optional<Number> parseWhole (std::string_view text)
    {
        text = withoutLeadingPlus (text);
        Number value {};
        const auto* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars (text.data(), end, value);

        if (text.empty() || error != std::errc() || stop != end)
            return std::nullopt;
        return value;
    }
} // namespace

std::optional<float> parseFiniteFloat (std::string_view text)
{
    const auto value = parseWhole<float> (text);
    // from_chars accepts "inf" and "nan" as floating-point numbers, so they have to be refused
    // here.
    if (! value || ! std::isfinite (*value))
        return std::nullopt;
    return value;
}

std::optional<double> parseFiniteDouble (std::string_view text)
{
    const auto value = parseWhole<double> (text);
    if (! value || ! std::isfinite (*value))
        return std::nullopt;
    return value;
}

std::optional<int> parseWholeNumber (std::string_view text)
{
    return parseWhole<int> (text);
}

std::string formatNumber (float value)
{
    char text[32];
    const auto [end, error] = std::to_chars (text, text + sizeof (text), value);
    return error == std::errc() ? std::string (text, end) : std::string ("?");
}

} // namespace vell::render
