/*
 * Reads a list of timed values into a curve and interpolates it at a given time. Parsing takes the
 * points in order and gives up at the first bad one, returning a message instead of a curve. Its
 * checks are what valueAt leans on, since evaluation does not test the points again.
 */
#include "AutomationCurve.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>

namespace vell::render
{

AutomationCurve::AutomationCurve (std::vector<Point> pointsToUse)
    : points (std::move (pointsToUse))
{
}

float AutomationCurve::valueAt (double seconds) const noexcept
{
    // A number that passes both end checks lies strictly between the first and last times, so the
    // search below finds neither begin() nor end() and both neighbours exist.
    if (seconds <= points.front().seconds)
        return points.front().value;
    if (seconds >= points.back().seconds)
        return points.back().value;

    // First point strictly after `seconds`; the segment runs from the one before it.
    const auto after = std::upper_bound (points.begin(), points.end(), seconds,
                                         [] (double t, const Point& p) { return t < p.seconds; });
    const auto& from = *(after - 1);
    const auto& to = *after;
    // The divisor is above zero because from.seconds <= seconds < to.seconds. Between 1:0 and
    // 3:10, 1.5 s gives position 0.25 and value 2.5.
    const auto position = (float) ((seconds - from.seconds) / (to.seconds - from.seconds));
    return std::lerp (from.value, to.value, position);
}

namespace
{
    // Empty pieces are kept: "0:1," yields "0:1" and "", and the second is then refused for having
    // no colon. The views point into the caller's text.
    std::vector<std::string_view> splitAt (std::string_view text, char separator)
    {
        std::vector<std::string_view> pieces;
        for (;;)
        {
            const auto at = text.find (separator);
            pieces.push_back (text.substr (0, at));
            if (at == std::string_view::npos)
                return pieces;
            text.remove_prefix (at + 1);
        }
    }
} // namespace

std::variant<AutomationCurve, std::string> parseAutomationCurve (std::string_view optionName,
                                                                 std::string_view text,
                                                                 ParameterRange range)
{
    const std::string option (optionName);
    std::vector<AutomationCurve::Point> points;

    for (const auto piece : splitAt (text, ','))
    {
        const auto colon = piece.find (':');
        const auto seconds = colon == std::string_view::npos ? std::nullopt : parseFiniteDouble (piece.substr (0, colon));
        const auto value = colon == std::string_view::npos ? std::nullopt : parseFiniteFloat (piece.substr (colon + 1));

        if (! seconds || ! value)
            return option + " point '" + std::string (piece) + "' is not seconds:value";
        if (*seconds < 0.0)
            return option + " point '" + std::string (piece) + "' has a negative time";
        if (! range.contains (*value))
            return option + " value " + formatNumber (*value) + " is outside " + range.describe();
        // Comparing with the last point is enough, as the earlier ones already rise. Equal times
        // fail too: "0:1,0:2" stops at its second point.
        if (! points.empty() && *seconds <= points.back().seconds)
            return option + " times must rise: '" + std::string (piece) + "' comes after "
                   + formatNumber ((float) points.back().seconds) + " s";

        points.push_back ({ *seconds, *value });
    }

    return AutomationCurve (std::move (points));
}

} // namespace vell::render
