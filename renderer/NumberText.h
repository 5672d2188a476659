#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vell::render
{

// Strict number reading for command-line values: the whole text must be one finite number
// (an optional leading '+' is allowed, "0.5", "-3", "1e-2"), read the same in every locale.
std::optional<float> parseFiniteFloat (std::string_view text);
std::optional<double> parseFiniteDouble (std::string_view text);
std::optional<int> parseWholeNumber (std::string_view text);

// Shortest text that reads back as the same float ("0.6", "-18", "1e-05").
std::string formatNumber (float value);

} // namespace vell::render
