/*
 * Chooses, for each font the window asks for, between the system's typeface and an embedded one
 * carrying the same name. The first request builds StandInTypefaces, which loads a face for each
 * table entry whose name is not installed. Later requests only look up name and weight: a hit
 * gives a font on the embedded face, a miss falls through to the system by name.
 * standInTypefaceFor() offers the same lookup for fonts that already exist.
 */
#include "UiFonts.h"

#include <BinaryData.h>

#include <array>

namespace vell
{
namespace
{

// Presents an embedded face under the name the window asks for, so a font built on it still
// reports "Segoe UI" or "Consolas". Everything else is the embedded face's own.
class RenamedTypeface : public juce::Typeface
{
public:
    // The face must not be null, as every override forwards to it unchecked.
    RenamedTypeface (const juce::String& requestedName, const juce::String& styleName, juce::Typeface::Ptr face)
        : juce::Typeface (requestedName, styleName), embedded (std::move (face))
    {
    }

    float getAscent() const override { return embedded->getAscent(); }
    float getDescent() const override { return embedded->getDescent(); }
    float getHeightToPointsFactor() const override { return embedded->getHeightToPointsFactor(); }
    float getStringWidth (const juce::String& text) override { return embedded->getStringWidth (text); }

    // Glyph numbers mean something only within the face that issued them, so this and the two
    // glyph drawing calls below must all go to the same embedded face.
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        embedded->getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        return embedded->getOutlineForGlyph (glyphNumber, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        return embedded->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    }

    bool isHinted() const override { return embedded->isHinted(); }

private:
    juce::Typeface::Ptr embedded;
};

struct StandIn
{
    const char* requestedName;
    bool bold;
    const char* resourceName; // the embedded font file, as the build names it
};

// An entry's position matters: entry i fills faces[i], and find() relies on that pairing.
constexpr std::array<StandIn, 4> standIns { {
    { uiTypefaceName, false, "OpenSansRegular_ttf" },
    { uiTypefaceName, true, "OpenSansBold_ttf" },
    { numberTypefaceName, false, "JetBrainsMonoRegular_ttf" },
    { numberTypefaceName, true, "JetBrainsMonoBold_ttf" },
} };

juce::String styleNameFor (bool bold)
{
    return bold ? "Bold" : "Regular";
}

// Built once on first use: decoding a font file costs more than a frame.
class StandInTypefaces : private juce::DeletedAtShutdown
{
public:
    StandInTypefaces()
    {
        // Read once, so a typeface installed later is not noticed while this object lives.
        const auto installed = juce::Font::findAllTypefaceNames();

        for (size_t i = 0; i < standIns.size(); ++i)
        {
            const auto& standIn = standIns[i];

            if (installed.contains (standIn.requestedName))
                continue;

            int size = 0;
            // Gives null for a name the build did not embed; the slot then stays null and the
            // system's font is used.
            const auto* data = BinaryData::getNamedResource (standIn.resourceName, size);

            if (data == nullptr || size <= 0)
                continue;

            auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

            // An unreadable file gives an empty face: better the system's own than invisible text.
            if (face != nullptr && face->getStringWidth ("A") > 0.0f)
                faces[i] = new RenamedTypeface (standIn.requestedName, styleNameFor (standIn.bold), face);
        }
    }

    // JUCE deletes this object at its own shutdown. Clearing the pointer lets a later
    // getInstance() build a new one instead of returning a deleted one.
    ~StandInTypefaces() override { clearSingletonInstance(); }

    // Null covers both an unlisted name and a listed one whose slot was left empty. Names must
    // match exactly, case included.
    juce::Typeface::Ptr find (const juce::String& name, bool bold) const
    {
        for (size_t i = 0; i < standIns.size(); ++i)
            if (name == standIns[i].requestedName && bold == standIns[i].bold)
                return faces[i];

        return nullptr;
    }

    // This variant takes no lock, so every caller has to be on the same thread.
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (StandInTypefaces)

private:
    std::array<juce::Typeface::Ptr, standIns.size()> faces;
};

JUCE_IMPLEMENT_SINGLETON (StandInTypefaces)

juce::Font makeNamedFont (const char* typefaceName, float height, int styleFlags)
{
    const bool bold = (styleFlags & juce::Font::bold) != 0;

    if (auto standIn = StandInTypefaces::getInstance()->find (typefaceName, bold))
        return juce::Font (standIn).withHeight (height);

    return juce::Font (typefaceName, height, styleFlags);
}

} // namespace

juce::Font makeUiFont (float height, int styleFlags)
{
    return makeNamedFont (uiTypefaceName, height, styleFlags);
}

juce::Font makeNumberFont (float height, int styleFlags)
{
    return makeNamedFont (numberTypefaceName, height, styleFlags);
}

juce::Font makeFont (design::Font font)
{
    const auto style = font.bold ? juce::Font::bold : juce::Font::plain;
    return font.face == design::Face::numbers ? makeNumberFont (font.height, style) : makeUiFont (font.height, style);
}

juce::Typeface::Ptr standInTypefaceFor (const juce::Font& font)
{
    return StandInTypefaces::getInstance()->find (font.getTypefaceName(), font.isBold());
}

} // namespace vell
