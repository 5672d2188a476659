#pragma once

#include "ParameterRange.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vell::render
{

// A parameter's value over time, from points (seconds, value) with strictly rising times:
// linear between points, held before the first and after the last. Pure; evaluated by the
// renderer at the start of each block, as a host applies automation.
class AutomationCurve
{
public:
    struct Point
    {
        double seconds;
        float value;
    };

    // points must be non-empty with strictly rising times (parseAutomationCurve makes sure).
    explicit AutomationCurve (std::vector<Point> points);

    float valueAt (double seconds) const noexcept;
    const std::vector<Point>& getPoints() const noexcept { return points; }

private:
    std::vector<Point> points;
};

// Reads "T:V,T:V,..." (seconds:value). The error names the option, so it can be shown as is.
std::variant<AutomationCurve, std::string> parseAutomationCurve (std::string_view optionName,
                                                                 std::string_view text,
                                                                 ParameterRange range);

} // namespace vell::render
