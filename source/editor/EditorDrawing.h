#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vell
{

// The window's drawing, one function per element, in design-space units (the caller has already
// scaled the graphics context). They read nothing but their arguments, so the window paints from
// its own copies of the meter values and never touches the processor. Message thread.

// Header band and rule, the identity graphic (or the "TAVORN" title when it is missing) and the
// brand image (nothing when it is invalid).
void drawHeader (juce::Graphics& g, const juce::Drawable* identity, const juce::Image& brandImage);

// A MASS or LIFT card: background, title row, subtitle and the meter strip with its bar.
void drawMacroCard (juce::Graphics& g, juce::Rectangle<float> card, const juce::String& title, const juce::String& subtitle,
                    const juce::String& meterLabel, const juce::String& valueText, float proportion, juce::Colour accent);

// The footer panel with its divider.
void drawFooter (juce::Graphics& g);

// An input or output level readout with its bar, left edge at x.
void drawLevelMeter (juce::Graphics& g, const juce::String& label, float linearLevel, float x);

// Thirty-six segments; proportion 1 lights them all.
void drawSegmentBar (juce::Graphics& g, juce::Rectangle<float> area, float proportion, juce::Colour colour);

// The Mass settings panel's backdrop and labels, behind its three controls.
void drawMassSettingsPanel (juce::Graphics& g);

namespace drawing
{
    const juce::Rectangle<float> identityArea { 24.0f, 13.0f, 216.0f, 48.0f };
    const juce::Rectangle<int> brandArea { 571, 19, 126, 35 };
    const juce::Rectangle<float> massCardArea { 24.0f, 87.0f, 329.0f, 282.0f };
    const juce::Rectangle<float> liftCardArea { 367.0f, 87.0f, 329.0f, 282.0f };
    const juce::Rectangle<float> massSettingsPanelArea { 149.0f, 156.0f, 190.0f, 144.0f };
    constexpr float inputMeterX = 70.0f;
    constexpr float outputMeterX = 413.0f;

    const juce::Colour unlitSegmentColour { 0xff392f43u };
    const juce::Colour levelColour { 0xffd1c3ddu };
    const juce::Colour fullScaleLevelColour { 0xffff826fu };
} // namespace drawing

} // namespace vell
