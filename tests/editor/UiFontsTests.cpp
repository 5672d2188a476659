/*
 * Checks that the window's text has a usable font and enough room. The first tests cover which
 * faces are asked for, what replaces them on a machine that lacks them, and whether the signs the
 * meters need leave visible ink. The last one measures a table of texts against the widths they
 * are drawn into. Measurements use whichever face the name resolves to, so results depend on the
 * fonts installed on the test machine.
 */
#include <gtest/gtest.h>

#include "editor/TavornEditor.h"
#include "editor/UiFonts.h"

using namespace vell;

namespace
{

bool systemHas (const char* typefaceName)
{
    return juce::Font::findAllTypefaceNames().contains (typefaceName);
}

// Measures the drawn outlines, not the advance widths, so a glyph with an empty outline adds no
// ink. Text of spaces alone gives 0.
float inkWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds().getWidth();
}

} // namespace

TEST (UiFonts, AskForTheTwoFacesByNameAndStyle)
{
    const auto words = makeUiFont (14.0f, juce::Font::plain);
    // Font reports the name it was asked for, so this holds whether or not the face is installed.
    EXPECT_EQ (words.getTypefaceName(), "Segoe UI");
    EXPECT_EQ (words.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (words.getHeight(), 14.0f);

    const auto heading = makeUiFont (25.0f, juce::Font::bold);
    EXPECT_EQ (heading.getTypefaceName(), "Segoe UI");
    EXPECT_TRUE (heading.isBold());
    EXPECT_FLOAT_EQ (heading.getHeight(), 25.0f);

    const auto numbers = makeNumberFont (13.0f, juce::Font::plain);
    EXPECT_EQ (numbers.getTypefaceName(), "Consolas");
    EXPECT_EQ (numbers.getTypefaceStyle(), "Regular");
    EXPECT_TRUE (makeNumberFont (17.0f, juce::Font::bold).isBold());
}

TEST (UiFonts, MissingFacesResolveToTheEmbeddedStandIns)
{
    for (auto* name : { uiTypefaceName, numberTypefaceName })
    {
        if (systemHas (name))
            continue;

        for (auto style : { (int) juce::Font::plain, (int) juce::Font::bold })
        {
            const juce::Font asked (name, 14.0f, style);
            const auto standIn = standInTypefaceFor (asked);
            ASSERT_NE (standIn, nullptr) << name << " was not embedded: is its font package installed?";
            EXPECT_EQ (standIn->getName(), name);

            // A font that only names the face gets it from the window's look as well.
            TavornEditor::DialLook look;
            // Compares pointers, so both lookups must return the same typeface object and not two
            // equal ones.
            EXPECT_EQ (look.getTypefaceForFont (asked), standIn);

            EXPECT_GT (inkWidth (makeUiFont (14.0f, style), "TAVORN"), 0.0f);
            EXPECT_GT (inkWidth (makeNumberFont (14.0f, style), "-12.5"), 0.0f);
        }
    }

    // A name outside the two faces gets null, not some default face.
    EXPECT_EQ (standInTypefaceFor (juce::Font ("Some Other Face", 12.0f, juce::Font::plain)), nullptr);
}

TEST (UiFonts, NumberFaceDrawsMinusAndInfinity)
{
    const auto font = makeNumberFont (13.0f, juce::Font::plain);
    const juce::String minus = juce::CharPointer_UTF8 ("\xe2\x88\x92");
    const juce::String infinity = juce::CharPointer_UTF8 ("\xe2\x88\x9e");

    // The minimum widths, in pixels at a height of 13, make a blank or hairline glyph fail as well
    // as a missing one.
    EXPECT_GT (inkWidth (font, minus), 2.0f);
    EXPECT_GT (inkWidth (font, infinity), 4.0f);
}

// Text is drawn without ellipsis into fixed rectangles, and a line that does not fit loses its
// last letters; every text the window draws must fit its rectangle.
TEST (UiFonts, EveryTextFitsItsRectangle)
{
    struct Case { const char* text; juce::Font font; float width; };
    const auto ui = [] (float h, int style) { return makeUiFont (h, style); };
    const auto num = [] (float h) { return makeNumberFont (h, juce::Font::plain); };
    constexpr auto bold = juce::Font::bold;
    constexpr auto plain = juce::Font::plain;

    // The widths are written out here and not read from the window, so a change to the layout or
    // to a text needs the matching row changed too. Subtractions show the margins: a button 80
    // wide leaves 80 - 14 = 66 for its text, and a selector of the same width leaves 80 - 30 - 10
    // = 40.
    const Case cases[] = {
        { "TAVORN", ui (34.0f, bold), 216.0f },
        { "MASS", ui (25.0f, bold), 270.0f },
        { "Compression & saturation", ui (14.0f, plain), 285.0f },
        { "Reverb bloom & rising layer", ui (14.0f, plain), 285.0f },
        { "Filter sweep & ambience", ui (14.0f, plain), 285.0f },
        { "Gain reduction", ui (12.0f, bold), 121.0f },
        { "Reverb + rise", ui (12.0f, bold), 121.0f },
        { "99.9 dB", num (12.0f), 188.0f },
        { "HP 20.00 kHz", num (12.0f), 188.0f },
        { "Full range", num (12.0f), 188.0f },
        { "Output", ui (13.0f, bold), 70.0f },
        { "-59.9 dBFS", num (13.0f), 129.0f },
        { "Voicing", ui (14.0f, bold), 77.0f },
        { "Tone", ui (14.0f, bold), 100.0f },
        { "Warm", ui (12.0f, plain), 49.0f },
        { "Bright", ui (12.0f, plain), 41.0f },
        { "Input drive", ui (14.0f, bold), 120.0f },
        // Button and selector texts at the smallest window, inside the framework's margins.
        { "Tone / Drive", ui (11.4f, bold), 80.0f - 2.0f * 7.0f },
        { "Classic", ui (11.4f, bold), 80.0f - 30.0f - 10.0f },
        { "Ascend", ui (11.4f, bold), 80.0f - 30.0f - 10.0f },
        { "Focus", ui (11.0f, bold), 69.0f - 30.0f - 10.0f },
        // And at the design size.
        { "Tone / Drive", ui (13.68f, bold), 99.0f - 2.0f * 8.0f },
        { "Classic", ui (13.68f, bold), 99.0f - 30.0f - 10.0f },
    };

    // This is the advance width, including the space around the glyphs, and a text exactly as wide
    // as its rectangle passes.
    for (const auto& c : cases)
        EXPECT_LE (c.font.getStringWidthFloat (c.text), c.width) << c.text << " at " << c.font.getHeight();
}
