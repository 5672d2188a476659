#pragma once

#include "WindowDesign.h"

#include <juce_graphics/juce_graphics.h>

namespace vell
{

// The window's two typefaces, asked for by name: "Segoe UI" for words and "Consolas" for numbers.
// Where the system lacks one, an embedded open face of similar metrics stands in under the same
// name, so text keeps its size and fits its rectangle on every platform. Message thread.

inline constexpr const char* uiTypefaceName = design::wordsTypeface.name;
inline constexpr const char* numberTypefaceName = design::numbersTypeface.name;

// "Segoe UI" at the given height; style flag 1 (bold) gives "Bold", 0 gives "Regular".
juce::Font makeUiFont (float height, int styleFlags);

// "Consolas" at the given height, same style rule.
juce::Font makeNumberFont (float height, int styleFlags);

// The embedded stand-in for a font asking for one of the two names when the system lacks that
// typeface; null for any other font, or when the real face is installed or nothing was embedded.
// A font of the design's table in its face.
juce::Font makeFont (design::Font font);

juce::Typeface::Ptr standInTypefaceFor (const juce::Font& font);

} // namespace vell
