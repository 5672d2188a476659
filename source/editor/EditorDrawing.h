#pragma once

#include "DesignSpace.h"
#include "WindowDesign.h"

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
void drawMacroCard (juce::Graphics& g, juce::Rectangle<float> card, const design::CardWords& words,
                    const juce::String& valueText, float proportion, juce::Colour accent);

// The footer panel with its divider.
void drawFooter (juce::Graphics& g);

// An input or output level readout with its bar, placed from its origin.
void drawLevelMeter (juce::Graphics& g, const juce::String& label, float linearLevel, design::Point origin);

// The table's segments across the area; proportion 1 lights them all.
void drawSegmentBar (juce::Graphics& g, juce::Rectangle<float> area, float proportion, juce::Colour colour);

// The Mass settings panel's backdrop and labels, behind its three controls.
void drawMassSettingsPanel (juce::Graphics& g);

namespace drawing
{
    const juce::Rectangle<float> massCardArea = toRectangle (design::card.mass);
    const juce::Rectangle<float> liftCardArea = toRectangle (design::card.lift);

    const juce::Colour unlitSegmentColour { design::segmentBar.unlitColour };
    const juce::Colour levelColour { design::levelMeter.colour };
    const juce::Colour fullScaleLevelColour { design::levelMeter.fullScaleColour };
} // namespace drawing

} // namespace vell
