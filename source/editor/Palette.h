#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vell::palette
{

// The window's seven named colours. Every panel, card, control and meter draws with these or
// with a mix of them; the few one-off shades stay next to the drawing that uses them.
inline const juce::Colour windowColour { 0xff18141eu };   // window fill
inline const juce::Colour panelColour { 0xff15111bu };    // boxes, button, selectors, panels, footer, menus
inline const juce::Colour outlineColour { 0xff493b52u };  // outlines, dividers, slider tracks, menu highlight
inline const juce::Colour textColour { 0xfff8eef6u };     // headings, labels, value text
inline const juce::Colour mutedTextColour { 0xffc8b9ceu }; // secondary text, button text when off
inline const juce::Colour massAccent { 0xffffa18bu };
inline const juce::Colour liftAccent { 0xffc9b8f7u };

} // namespace vell::palette
