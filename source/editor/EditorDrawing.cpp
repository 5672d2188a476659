/*
 * Paints the window's elements from the design tables, using only the values passed in. Elements
 * that can appear at more than one place, the cards and level meters, keep their boxes relative to
 * their own corner, and placed() moves these into position; the others use window positions
 * directly. Cards and level meters both end in drawSegmentBar, which turns a proportion into lit
 * segments. Within each function later shapes cover earlier ones, so backgrounds have to come
 * first.
 */
#include "EditorDrawing.h"

#include "MeterText.h"
#include "Palette.h"
#include "UiFonts.h"

namespace vell
{
namespace
{

juce::Rectangle<float> placed (design::Box box, float x, float y)
{
    // Only the position changes: a box at x 10 in a card at x 200 lands at 210 with its size kept.
    return toRectangle (box).translated (x, y);
}

// The default offset of 0 suits lines whose boxes are already window positions, such as the header
// title and the panel headings.
void drawTextLine (juce::Graphics& g, const juce::String& text, const design::TextLine& line, juce::Colour colour,
                   float x = 0.0f, float y = 0.0f)
{
    g.setFont (makeFont (line.font));
    g.setColour (colour);
    // Anything but right alignment is drawn from the left. The final false means that text too
    // long for its box gets no ellipsis.
    g.drawText (text, placed (line.box, x, y),
                line.align == design::Align::right ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
}

// A filled rounded panel with a one-pixel outline inside its edge.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (palette::panelColour);
    g.fillRoundedRectangle (area, corner);
    // The outline colour is still set on return, and drawFooter draws its divider with it.
    g.setColour (palette::outlineColour);
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

} // namespace

void drawHeader (juce::Graphics& g, const juce::Drawable* identity, const juce::Image& brandImage)
{
    const auto& header = design::header;

    g.setGradientFill (juce::ColourGradient (juce::Colour (header.shadeFromColour), header.shadeFrom.x, header.shadeFrom.y,
                                             juce::Colour (header.shadeToColour), header.shadeTo.x, header.shadeTo.y, false));
    g.fillRect (toRectangle (header.band));

    const auto rule = toRectangle (header.rule);
    // Both gradient points share one y, so the blend from the Mass to the Lift accent runs purely
    // from left to right.
    g.setGradientFill (juce::ColourGradient (palette::massAccent.withAlpha (header.ruleMassAlpha), rule.getX(), rule.getY(),
                                             palette::liftAccent.withAlpha (header.ruleLiftAlpha), rule.getRight(), rule.getY(), false));
    g.fillRect (rule);

    if (identity != nullptr)
        identity->drawWithin (g, toRectangle (header.identity), juce::RectanglePlacement::centred, 1.0f);
    else
        drawTextLine (g, header.title.text, header.title.line, palette::textColour);

    if (brandImage.isValid())
    {
        // drawImageWithin takes whole numbers, so the box is rounded here, in design units, before
        // the context's scale applies.
        const auto area = toRectangle (header.brand).toNearestInt();
        g.drawImageWithin (brandImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                           juce::RectanglePlacement::centred, false);
    }
}

void drawMacroCard (juce::Graphics& g, juce::Rectangle<float> card, const design::CardWords& words,
                    const juce::String& valueText, float proportion, juce::Colour accent)
{
    const auto& look = design::card;
    const auto x = card.getX();
    const auto y = card.getY();

    // Both points share x, which makes the gradient run straight down from the tinted top to the
    // bottom colour.
    g.setGradientFill (juce::ColourGradient (accent.interpolatedWith (juce::Colour (look.topColour), look.topColourMix), x, y,
                                             juce::Colour (look.bottomColour), x, card.getBottom(), false));
    g.fillRoundedRectangle (card, look.corner);

    g.setColour (accent.interpolatedWith (palette::outlineColour, look.outlineMix));
    g.drawRoundedRectangle (card.reduced (0.5f), look.corner, 1.0f);

    g.setColour (accent);
    g.fillRoundedRectangle (placed (look.tab, x, y), look.tabCorner);

    drawTextLine (g, words.title, look.title, palette::textColour, x, y);
    drawTextLine (g, words.subtitle, look.subtitle, palette::mutedTextColour, x, y);

    // The strip is a filled panel, so it has to be down before the label, value and bar that are
    // drawn over it.
    drawPanel (g, placed (look.meterStrip, x, y), look.meterStripCorner);

    drawTextLine (g, words.meterLabel, look.meterLabel, palette::mutedTextColour, x, y);
    drawTextLine (g, valueText, look.meterValue, accent, x, y);

    drawSegmentBar (g, placed (look.meterBar, x, y), proportion, accent);
}

void drawFooter (juce::Graphics& g)
{
    drawPanel (g, toRectangle (design::footer.panel), design::footer.corner);
    // No colour is set here: the divider uses the outline colour left by drawPanel, so a call
    // placed between the two must not change it.
    g.fillRect (toRectangle (design::footer.divider));
}

void drawLevelMeter (juce::Graphics& g, const juce::String& label, float linearLevel, design::Point origin)
{
    const auto& look = design::levelMeter;
    // Chosen once for both the number and the bar, so they change colour together. A level of 1.0
    // is 0 dBFS and already counts as full scale.
    const auto colour = isAtOrAboveFullScale (linearLevel) ? drawing::fullScaleLevelColour : drawing::levelColour;

    drawTextLine (g, label, look.label, palette::textColour, origin.x, origin.y);
    drawTextLine (g, levelMeterText (linearLevel), look.value, colour, origin.x, origin.y);

    drawSegmentBar (g, placed (look.bar, origin.x, origin.y), levelProportion (linearLevel), colour);
}

void drawSegmentBar (juce::Graphics& g, juce::Rectangle<float> area, float proportion, juce::Colour colour)
{
    const auto& look = design::segmentBar;
    // The pitch covers a segment and the gap after it. With 20 segments on a width of 100 the
    // pitch is 5, and the last segment ends one gap before the right edge.
    const auto pitch = area.getWidth() / (float) segmentsPerBar;
    const auto lit = litSegmentCount (proportion);

    for (int i = 0; i < segmentsPerBar; ++i)
    {
        // Opacity climbs along the bar. Dividing by the segment count keeps the last one just
        // below the full rise: with 20 segments it gets 19/20 of it.
        g.setColour (i < lit ? colour.withAlpha (look.firstAlpha + look.alphaRise * (float) i / (float) segmentsPerBar)
                             : drawing::unlitSegmentColour);
        g.fillRoundedRectangle (area.getX() + (float) i * pitch, area.getY(), pitch - look.gap, area.getHeight(), look.corner);
    }
}

void drawMassSettingsPanel (juce::Graphics& g)
{
    const auto& panel = design::settingsPanel;

    drawPanel (g, toRectangle (panel.area), panel.corner);

    // These boxes are window positions, so no offset is passed.
    for (const auto& heading : panel.headings)
        drawTextLine (g, heading.text, heading.line, palette::textColour);
    for (const auto& hint : panel.hints)
        drawTextLine (g, hint.text, hint.line, palette::mutedTextColour);
}

} // namespace vell
