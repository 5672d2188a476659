#include "EditorDrawing.h"

#include "MeterText.h"
#include "Palette.h"
#include "UiFonts.h"

namespace vell
{
namespace
{

const juce::Colour headerLeftColour { 0xff302235u };
const juce::Colour headerRightColour { 0xff19151fu };
const juce::Colour cardTopColour { 0xff2b2334u }; // mixed with the card's accent
const juce::Colour cardBottomColour { 0xff211a2au };

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Colour colour,
                   juce::Rectangle<float> area, juce::Justification justification = juce::Justification::centredLeft)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

} // namespace

void drawHeader (juce::Graphics& g, const juce::Drawable* identity, const juce::Image& brandImage)
{
    g.setGradientFill (juce::ColourGradient (headerLeftColour, 20.0f, 0.0f, headerRightColour, 400.0f, 74.0f, false));
    g.fillRect (juce::Rectangle<float> { 0.0f, 0.0f, 720.0f, 74.0f });

    g.setGradientFill (juce::ColourGradient (palette::massAccent.withAlpha (0.7f), 24.0f, 73.0f,
                                             palette::liftAccent.withAlpha (0.36f), 696.0f, 73.0f, false));
    g.fillRect (juce::Rectangle<float> { 24.0f, 73.0f, 672.0f, 1.0f });

    if (identity != nullptr)
        identity->drawWithin (g, drawing::identityArea, juce::RectanglePlacement::centred, 1.0f);
    else
        drawTextLine (g, "TAVORN", makeUiFont (34.0f, juce::Font::bold), palette::textColour, drawing::identityArea);

    if (brandImage.isValid())
    {
        const auto& area = drawing::brandArea;
        g.drawImageWithin (brandImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                           juce::RectanglePlacement::centred, false);
    }
}

void drawMacroCard (juce::Graphics& g, juce::Rectangle<float> card, const juce::String& title, const juce::String& subtitle,
                    const juce::String& meterLabel, const juce::String& valueText, float proportion, juce::Colour accent)
{
    const auto x = card.getX();
    const auto y = card.getY();
    const auto w = card.getWidth();
    const auto h = card.getHeight();

    g.setGradientFill (juce::ColourGradient (accent.interpolatedWith (cardTopColour, 0.94f), x, y,
                                             cardBottomColour, x, y + h, false));
    g.fillRoundedRectangle (card, 10.0f);

    g.setColour (accent.interpolatedWith (palette::outlineColour, 0.86f));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f }, 10.0f, 1.0f);

    g.setColour (accent);
    g.fillRoundedRectangle ({ x + 18.0f, y + 19.0f, 3.0f, 19.0f }, 1.5f);

    // Both cards share their rows, so the rows sit at fixed heights of the design space.
    drawTextLine (g, title, makeUiFont (25.0f, juce::Font::bold), palette::textColour, { x + 30.0f, 101.0f, 270.0f, 27.0f });
    drawTextLine (g, subtitle, makeUiFont (14.0f, juce::Font::plain), palette::mutedTextColour, { x + 18.0f, 133.0f, 285.0f, 17.0f });

    g.setColour (palette::panelColour);
    g.fillRoundedRectangle ({ x + 14.0f, 312.0f, w - 28.0f, 45.0f }, 6.0f);
    g.setColour (palette::outlineColour);
    g.drawRoundedRectangle ({ x + 14.5f, 312.5f, w - 29.0f, 44.0f }, 6.0f, 1.0f);

    drawTextLine (g, meterLabel, makeUiFont (12.0f, juce::Font::bold), palette::mutedTextColour, { x + 25.0f, 318.0f, 121.0f, 16.0f });
    drawTextLine (g, valueText, makeNumberFont (12.0f, juce::Font::plain), accent, { x + 116.0f, 318.0f, w - 141.0f, 16.0f },
                  juce::Justification::centredRight);

    drawSegmentBar (g, { x + 25.0f, 341.0f, w - 50.0f, 5.0f }, proportion, accent);
}

void drawFooter (juce::Graphics& g)
{
    g.setColour (palette::panelColour);
    g.fillRoundedRectangle ({ 24.0f, 382.0f, 672.0f, 54.0f }, 8.0f);
    g.setColour (palette::outlineColour);
    g.drawRoundedRectangle ({ 24.5f, 382.5f, 671.0f, 53.0f }, 8.0f, 1.0f);
    g.fillRect (juce::Rectangle<float> { 360.0f, 394.0f, 1.0f, 29.0f });
}

void drawLevelMeter (juce::Graphics& g, const juce::String& label, float linearLevel, float x)
{
    const auto colour = isAtOrAboveFullScale (linearLevel) ? drawing::fullScaleLevelColour : drawing::levelColour;

    drawTextLine (g, label, makeUiFont (13.0f, juce::Font::bold), palette::textColour, { x, 393.0f, 70.0f, 16.0f });
    drawTextLine (g, levelMeterText (linearLevel), makeNumberFont (13.0f, juce::Font::plain), colour,
                  { x + 100.0f, 393.0f, 129.0f, 16.0f }, juce::Justification::centredRight);

    drawSegmentBar (g, { x, 414.0f, 229.0f, 6.0f }, levelProportion (linearLevel), colour);
}

void drawSegmentBar (juce::Graphics& g, juce::Rectangle<float> area, float proportion, juce::Colour colour)
{
    const auto pitch = area.getWidth() / (float) segmentsPerBar;
    const auto lit = litSegmentCount (proportion);

    for (int i = 0; i < segmentsPerBar; ++i)
    {
        // Lit segments brighten from left to right, from alpha 0.53 to nearly opaque.
        g.setColour (i < lit ? colour.withAlpha (0.53f + 0.47f * (float) i / (float) segmentsPerBar)
                             : drawing::unlitSegmentColour);
        g.fillRoundedRectangle (area.getX() + (float) i * pitch, area.getY(), pitch - 2.0f, area.getHeight(), 1.2f);
    }
}

void drawMassSettingsPanel (juce::Graphics& g)
{
    const auto& panel = drawing::massSettingsPanelArea;

    g.setColour (palette::panelColour);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (palette::outlineColour);
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);

    const auto heading = makeUiFont (14.0f, juce::Font::bold);
    const auto hint = makeUiFont (12.0f, juce::Font::plain);

    drawTextLine (g, "Voicing", heading, palette::textColour, { 161.0f, 166.0f, 77.0f, 21.0f });
    drawTextLine (g, "Tone", heading, palette::textColour, { 161.0f, 194.0f, 100.0f, 17.0f });
    drawTextLine (g, "Warm", hint, palette::mutedTextColour, { 161.0f, 235.0f, 49.0f, 14.0f });
    drawTextLine (g, "Bright", hint, palette::mutedTextColour, { 217.0f, 235.0f, 41.0f, 14.0f }, juce::Justification::centredRight);
    drawTextLine (g, "Input drive", heading, palette::textColour, { 161.0f, 253.0f, 120.0f, 17.0f });
}

} // namespace vell
