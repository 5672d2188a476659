#pragma once

#include <string>
#include <string_view>

namespace vell::lv2
{

// Pieces of Turtle text, written the same way in every file of the bundle.
std::string turtleNumber (float value);     // always a decimal: 0 -> "0.0", 0.001 -> "0.001"
std::string turtleInteger (float value);    // a whole number: 3 -> "3"
std::string turtleString (std::string_view text); // a quoted literal, escaped

// The prefixes every file of the bundle may use.
std::string turtlePrefixes();

} // namespace vell::lv2
