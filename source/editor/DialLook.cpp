/*
 * Paints the editor's rotary dials and buttons and chooses the fonts of its controls. A dial is
 * built back to front, from ticks and track through value arc, shadow, knob and rings to the
 * pointer, so the order of the drawing calls decides what covers what. Its parts are placed from
 * one centre and radius, held in a Dial. Measurements come from the design tables, while the
 * accent is read from the slider, so one routine serves dials of different colours.
 */
#include "TavornEditor.h"

#include "Palette.h"
#include "UiFonts.h"
#include "WindowDesign.h"

namespace vell
{
namespace
{

// Shrinking never gives a negative size.
juce::Rectangle<float> shrunk (juce::Rectangle<float> area, float amount)
{
    // The corner still moves by the full amount when the size stops at 0: width 3 shrunk by 2
    // gives 0, not -1.
    return { area.getX() + amount, area.getY() + amount,
             std::max (0.0f, area.getWidth() - 2.0f * amount), std::max (0.0f, area.getHeight() - 2.0f * amount) };
}

juce::Font controlFont (int height)
{
    const auto& controls = design::controls;
    // Text follows the control's height in proportion, but only between the two limits.
    const auto size = juce::jlimit (controls.smallestFont, controls.largestFont, controls.fontOfHeight * (float) height);
    return makeUiFont (size, juce::Font::bold);
}

struct Dial
{
    float cx, cy, radius;

    // Angle 0 points up and angles grow clockwise.
    juce::Point<float> pointAt (float angle, float distance) const
    {
        // Screen y grows downwards, hence the minus: angle 0 gives (cx, cy - distance), straight
        // up, and a quarter turn gives (cx + distance, cy), to the right.
        return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
    }

    void strokeArc (juce::Graphics& g, float arcRadius, float fromAngle, float toAngle, float thickness, juce::Colour colour) const
    {
        juce::Path arc;
        // Paths measure arc angles the same way as pointAt, so no conversion is needed. The final
        // true starts a sub-path on the arc; without it the stroke would begin with a line from
        // the origin.
        arc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
};

} // namespace

void TavornEditor::DialLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& look = design::dial;
    // The shorter side sets the radius, so the dial stays round and centred in an oblong area.
    const Dial dial { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f,
                      (float) std::min (width, height) * look.radiusOfArea };
    const auto r = dial.radius;
    const auto span = rotaryEndAngle - rotaryStartAngle;
    const auto valueAngle = rotaryStartAngle + span * sliderPosition;
    const auto accent = slider.findColour (juce::Slider::rotarySliderFillColourId);

    g.setColour (juce::Colour (look.tickColour));

    for (int i = 0; i < look.ticks; ++i)
    {
        // Dividing by ticks - 1 puts the first and last tick exactly on the ends of the sweep, so
        // the table needs at least two. With 11 ticks, i = 5 is the middle one and is drawn as
        // major.
        const auto angle = rotaryStartAngle + span * (float) i / (float) (look.ticks - 1);
        const bool major = i == 0 || i == (look.ticks - 1) / 2 || i == look.ticks - 1;
        g.drawLine ({ dial.pointAt (angle, r + (major ? look.majorTickFrom : look.minorTickFrom)), dial.pointAt (angle, r + look.tickTo) },
                    look.tickWidth);
    }

    dial.strokeArc (g, r, rotaryStartAngle, rotaryEndAngle, look.trackWidth, juce::Colour (look.trackColour));

    if (sliderPosition > 0.0f)
    {
        // The glow goes down first so that the solid arc lies on top of it.
        dial.strokeArc (g, r, rotaryStartAngle, valueAngle, look.glowWidth, accent.withAlpha (look.glowAlpha));
        dial.strokeArc (g, r, rotaryStartAngle, valueAngle, look.trackWidth, accent);
    }

    // A diameter, although it is derived from the radius.
    const auto d = r * look.knobOfRadius;
    const juce::Rectangle<float> knob { dial.cx - d / 2.0f, dial.cy - d / 2.0f, d, d };
    const auto& shadow = look.knobShadow;

    g.setColour (juce::Colour (look.knobShadowColour));
    // The shadow's x and y are offsets from the knob, and its width and height are added to the
    // knob's diameter.
    g.fillEllipse (knob.getX() + shadow.x, knob.getY() + shadow.y, d + shadow.width, d + shadow.height);

    g.setGradientFill (juce::ColourGradient (accent.interpolatedWith (juce::Colour (look.knobTopLeftColour), look.knobTopLeftMix),
                                             knob.getX(), knob.getY(), juce::Colour (look.knobBottomRightColour),
                                             knob.getRight(), knob.getBottom(), false));
    g.fillEllipse (knob);

    g.setColour (juce::Colour (look.rimColour));
    g.drawEllipse (shrunk (knob, look.rimInset), look.ringWidth);
    g.setColour (juce::Colour (look.innerRingColour));
    g.drawEllipse (shrunk (knob, look.innerRingInset), look.ringWidth);

    // Passing false leaves out child components, so neither editing in the text box nor hovering
    // over it lights the ring.
    const bool focused = slider.hasKeyboardFocus (false);

    if (focused || slider.isMouseOverOrDragging (false))
    {
        g.setColour (accent.withAlpha (focused ? look.focusAlpha : look.hoverAlpha));
        g.drawEllipse (knob.expanded (look.hoverRingOutset), look.ringWidth);
    }

    g.setColour (accent);
    g.drawLine ({ dial.pointAt (valueAngle, look.pointerFrom * r), dial.pointAt (valueAngle, look.pointerTo * r) }, look.pointerWidth);
}

void TavornEditor::DialLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = shrunk (button.getLocalBounds().toFloat(), 0.5f);

    auto fill = backgroundColour;

    // A pressed button can be reported as highlighted too, so the pressed state has to be tested
    // first.
    if (shouldDrawButtonAsDown)
        fill = fill.brighter (0.23f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.12f);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, design::controls.buttonCorner);

    g.setColour (button.hasKeyboardFocus (true) ? palette::massAccent : palette::outlineColour.brighter (0.18f));
    g.drawRoundedRectangle (bounds, design::controls.buttonCorner, 1.0f);
}

juce::Font TavornEditor::DialLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return controlFont (buttonHeight);
}

juce::Font TavornEditor::DialLook::getComboBoxFont (juce::ComboBox& box)
{
    return controlFont (box.getHeight());
}

juce::Label* TavornEditor::DialLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // The base class builds the label and only its font is replaced; the slider that asked for it
    // takes ownership.
    label->setFont (makeFont (slider.isRotary() ? design::controls.dialValueFont : design::controls.detailValueFont));
    return label;
}

// Fonts the window builds carry their typeface already; this covers a font that only names
// "Segoe UI" or "Consolas" while this look is the one asked.
juce::Typeface::Ptr TavornEditor::DialLook::getTypefaceForFont (const juce::Font& font)
{
    if (auto standIn = standInTypefaceFor (font))
        return standIn;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

} // namespace vell
