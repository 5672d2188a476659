/*
 * Turns numbers and text into Turtle literals and supplies the prefix block that opens each
 * description. Values that cannot be written as asked raise an exception rather than producing a
 * malformed file.
 */
#include "Turtle.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace vell::lv2
{

std::string turtleNumber (float value)
{
    if (! std::isfinite (value))
        throw std::invalid_argument ("a description holds finite numbers only");

    char text[32];
    // to_chars ignores the locale, so the decimal mark is always a point, and it gives the
    // shortest text that reads back as the same float.
    const auto [end, error] = std::to_chars (std::begin (text), std::end (text), value);
    if (error != std::errc())
        throw std::runtime_error ("a number did not fit its text");

    std::string number (text, end);
    // So 3 becomes 3.0, while 1e+10 already reads as a double and stays.
    if (number.find_first_of (".e") == std::string::npos)
        number += ".0"; // an integer literal would read as xsd:integer
    return number;
}

std::string turtleInteger (float value)
{
    // 2.5 is refused rather than rounded; NaN differs from itself and is refused too.
    if (value != std::nearbyint (value))
        throw std::invalid_argument ("not a whole number: " + std::to_string (value));
    return std::to_string ((long long) value);
}

std::string turtleString (std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        // The backslash goes in first and the character itself follows below; a newline is
        // replaced outright, since a short quoted literal cannot span lines.
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n')
        {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string turtlePrefixes()
{
    return "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
           "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
           "\n";
}

} // namespace vell::lv2
