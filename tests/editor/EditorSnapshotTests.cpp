/*
 * Renders the editor and its header off screen and checks the result by sampling pixels against
 * palette colours, saving some of the pictures as PNG files on the way. Sample points are given in
 * the 720 x 460 design space and scaled to the picture, so the same numbers serve both window
 * sizes. Meter tests feed audio through the processor, call timerCallback to pass the readings to
 * the window, and then render; that order matters, because no message loop runs to fire the timer.
 * The artwork tests need no editor and call the loaders and drawHeader directly.
 */
#include "EditorTestSupport.h"

#include "editor/EditorDrawing.h"
#include "editor/EmbeddedArtwork.h"
#include "editor/Palette.h"

#include <BinaryData.h>

#include <set>

using namespace vell;
using namespace vell::test;

namespace
{

// Pictures for a person to look at; the build directory is the place for them.
void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const juce::File directory (TAVORN_SNAPSHOT_DIR);
    directory.createDirectory();
    const auto file = directory.getChildFile (name + ".png");
    // FileOutputStream appends to a file that already exists, so without the delete an older PNG
    // would stay in front of the new one.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    // A failed ASSERT leaves just this helper; the calling test is marked failed but carries on
    // with its own checks.
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, stream));
}

size_t distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

// Suits text, whose antialiased strokes have no predictable pixel: one match anywhere in the area
// is enough. A larger tolerance makes an expected match easier but an expected absence stricter.
bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursClose (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

juce::Rectangle<int> scaled (juce::Rectangle<float> designArea, const juce::Image& image)
{
    // At 1152 x 736 both factors are 1.6, so x 571 becomes 913.6 and rounds to 914.
    return (designArea * juce::Point<float> ((float) image.getWidth() / 720.0f, (float) image.getHeight() / 460.0f)).toNearestInt();
}

// Centre of segment i of a bar laid out like drawSegmentBar's.
juce::Point<float> segmentCentre (juce::Rectangle<float> bar, int i)
{
    // Two units of the pitch are the gap after a segment. For inputBar the pitch is 229 / 36 =
    // 6.36, so segment 31 starts at 267.19 and its centre is 2.18 further, at 269.37.
    const auto pitch = bar.getWidth() / 36.0f;
    return { bar.getX() + (float) i * pitch + (pitch - 2.0f) * 0.5f, bar.getCentreY() };
}

juce::Colour litSegment (juce::Colour background, juce::Colour colour, int i)
{
    // Opacity rises along the bar, from 0.53 at segment 0 to about 0.987 at segment 35, so the
    // expected colour depends on the index.
    return blended (background, colour, 0.53f + 0.47f * (float) i / 36.0f);
}

const juce::Rectangle<float> inputBar { 70.0f, 414.0f, 229.0f, 6.0f };
const juce::Rectangle<float> outputBar { 413.0f, 414.0f, 229.0f, 6.0f };
const juce::Rectangle<float> gainReductionBar { 49.0f, 341.0f, 279.0f, 5.0f };

struct Size { int width, height; juce::String name() const { return juce::String (width) + "x" + juce::String (height); } };
const Size sizes[] = { { 720, 460 }, { 1152, 736 } };

struct SnapshotFixture : EditorFixture
{
    juce::Image renderAt (Size size)
    {
        editor->setSize (size.width, size.height);
        return renderEditor (*editor);
    }

    void openPanel()
    {
        // triggerClick just posts the click, so the message loop has to run before the toggle
        // state changes.
        settingsButton().triggerClick();
        runMessageLoop (20);
        ASSERT_TRUE (settingsButton().getToggleState());
    }
};

} // namespace

TEST_F (SnapshotFixture, ClosedWindowCarriesThePaletteWhereTheDesignPutsIt)
{
    for (auto size : sizes)
    {
        SCOPED_TRACE (size.name().toStdString());
        const auto image = renderAt (size);
        saveSnapshot (image, "closed-" + size.name());

        EXPECT_GT (distinctColours (image), 200u);
        EXPECT_EQ (pixelAtDesignPoint (image, 8.0f, 452.0f), palette::windowColour);
        EXPECT_EQ (pixelAtDesignPoint (image, 200.0f, 430.0f), palette::panelColour);           // footer
        EXPECT_EQ (pixelAtDesignPoint (image, 43.5f, 115.0f), palette::massAccent);              // MASS accent mark
        EXPECT_EQ (pixelAtDesignPoint (image, 386.5f, 115.0f), palette::liftAccent);             // LIFT accent mark
        EXPECT_EQ (pixelAtDesignPoint (image, 360.5f, 408.0f), palette::outlineColour);          // footer divider
        EXPECT_TRUE (coloursClose (pixelAtDesignPoint (image, 91.5f, 25.5f), palette::textColour, 3)); // the T of the title
        EXPECT_TRUE (coloursClose (pixelAtDesignPoint (image, 48.0f, 44.0f), palette::massAccent, 3)); // the mark's disc

        // The brand wordmark is light on the dark header.
        EXPECT_TRUE (anyPixelNear (image, scaled ({ 571.0f, 19.0f, 126.0f, 35.0f }, image), palette::textColour, 40));

        // Silence: every segment unlit.
        for (auto bar : { inputBar, outputBar, gainReductionBar })
            for (int i : { 0, 35 })
            {
                const auto p = segmentCentre (bar, i);
                EXPECT_EQ (pixelAtDesignPoint (image, p.x, p.y), drawing::unlitSegmentColour) << i;
            }
    }
}

TEST_F (SnapshotFixture, OpenPanelDrawsItsBackdropOverTheMassCard)
{
    // Taken before the panel opens; the last check uses it to show that the panel colour at (335,
    // 240) comes from the open panel and not from what lies beneath.
    const auto closed = renderAt (sizes[0]);
    openPanel();

    for (auto size : sizes)
    {
        SCOPED_TRACE (size.name().toStdString());
        const auto image = renderAt (size);
        saveSnapshot (image, "panel-open-" + size.name());

        EXPECT_EQ (pixelAtDesignPoint (image, 335.0f, 240.0f), palette::panelColour);
        EXPECT_EQ (pixelAtDesignPoint (image, 149.5f, 228.0f), palette::outlineColour);
        EXPECT_TRUE (anyPixelNear (image, scaled ({ 161.0f, 166.0f, 77.0f, 21.0f }, image), palette::textColour, 10)); // "Voicing"
        // "Warm" is small and thin: its strokes only need to stand out from the backdrop.
        EXPECT_TRUE (anyPixelNear (image, scaled ({ 161.0f, 235.0f, 49.0f, 14.0f }, image), palette::mutedTextColour, 60));
    }

    EXPECT_NE (pixelAtDesignPoint (closed, 335.0f, 240.0f), palette::panelColour);
}

TEST_F (SnapshotFixture, MetersFollowAudioFedThroughTheProcessor)
{
    processor.prepareToPlay (48000.0, 480);
    setParameter ("mass", 0.6f);
    setParameter ("lift", 0.7f);

    // Input peaks at 0.5 (-6.02 dBFS): (60 - 6.02) / 60 x 36 = 32.4, so 32 segments light.
    feedBlocks (processor, 0.5f, 20);
    editor->timerCallback();

    for (auto size : sizes)
    {
        SCOPED_TRACE (size.name().toStdString());
        const auto image = renderAt (size);
        saveSnapshot (image, "meters-" + size.name());

        // Segments count from 0, so 32 lit segments are 0 to 31 and segment 32 is the first dark
        // one.
        const auto lastLit = segmentCentre (inputBar, 31);
        EXPECT_TRUE (coloursClose (pixelAtDesignPoint (image, lastLit.x, lastLit.y),
                                   litSegment (palette::panelColour, drawing::levelColour, 31)));
        const auto firstUnlit = segmentCentre (inputBar, 32);
        EXPECT_EQ (pixelAtDesignPoint (image, firstUnlit.x, firstUnlit.y), drawing::unlitSegmentColour);

        // The output level depends on the processing, so no exact segment count is expected; the
        // first segment is checked only when the peak exceeds 0.01 (-40 dBFS).
        if (MeterValues::read (processor.getMeters().outputPeak) > 0.01f)
        {
            const auto first = segmentCentre (outputBar, 0);
            EXPECT_NE (pixelAtDesignPoint (image, first.x, first.y), drawing::unlitSegmentColour);
        }
    }

    processor.releaseResources();
}

TEST_F (SnapshotFixture, FullScaleInputTurnsTheMeterToItsWarningColour)
{
    processor.prepareToPlay (48000.0, 480);
    feedBlocks (processor, 1.0f, 2);
    editor->timerCallback();

    const auto image = renderAt (sizes[0]);
    // A peak of 1.0 is 0 dBFS: (60 - 0) / 60 x 36 = 36, so the whole bar lights and segment 35 can
    // be sampled.
    const auto last = segmentCentre (inputBar, 35);
    EXPECT_TRUE (coloursClose (pixelAtDesignPoint (image, last.x, last.y),
                               litSegment (palette::panelColour, drawing::fullScaleLevelColour, 35)));
}

TEST (EditorArtwork, UndecodableArtworkGivesNothingToDraw)
{
    // Starts like a PNG but has no image behind the signature, so recognising the format is not
    // enough to accept it.
    const char garbage[] = "\x89PNG\r\n\x1a\n this is not really an image";
    const char brokenSvg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 288";

    EXPECT_EQ (makeIdentityDrawable (nullptr, 0), nullptr);
    EXPECT_EQ (makeIdentityDrawable (garbage, sizeof (garbage)), nullptr);
    // The size leaves out the terminating zero, so the SVG ends in the middle of its viewBox
    // attribute.
    EXPECT_EQ (makeIdentityDrawable (brokenSvg, sizeof (brokenSvg) - 1), nullptr);
    EXPECT_FALSE (makeBrandImage (nullptr, 0).isValid());
    EXPECT_FALSE (makeBrandImage (garbage, sizeof (garbage)).isValid());

    // The real picture cut short, and with a damaged byte in its pixel data.
    const juce::MemoryBlock png (BinaryData::VellurantOfficial_png, (size_t) BinaryData::VellurantOfficial_pngSize);
    EXPECT_FALSE (makeBrandImage (png.getData(), png.getSize() / 2).isValid());
    auto damaged = png;
    // XOR with a non-zero value changes the byte whatever it was, while the length stays the same.
    static_cast<char*> (damaged.getData())[damaged.getSize() / 2] ^= 0x5a;
    EXPECT_FALSE (makeBrandImage (damaged.getData(), damaged.getSize()).isValid());
    EXPECT_EQ (makeIdentityDrawable (damaged.getData(), damaged.getSize()), nullptr);

    const auto identity = makeIdentityDrawable();
    ASSERT_NE (identity, nullptr);
    // The whole view box counts when the graphic is fitted into the header.
    EXPECT_EQ (identity->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 288.0f, 64.0f));
    const auto brand = makeBrandImage();
    ASSERT_TRUE (brand.isValid());
    EXPECT_EQ (brand.getWidth(), 1024);
    EXPECT_EQ (brand.getHeight(), 294);
}

TEST (EditorArtwork, HeaderWithoutArtworkShowsTheTitleInText)
{
    juce::Image withArt (juce::Image::ARGB, 720, 74, true);
    juce::Image without (juce::Image::ARGB, 720, 74, true);
    {
        juce::Graphics g (withArt);
        // Held in a local because drawHeader gets a raw pointer that has to stay valid while it
        // draws.
        const auto identity = makeIdentityDrawable();
        drawHeader (g, identity.get(), makeBrandImage());
    }
    {
        juce::Graphics g (without);
        drawHeader (g, nullptr, juce::Image());
    }
    saveSnapshot (without, "header-without-artwork");

    // "TAVORN" in text where the graphic was...
    EXPECT_TRUE (anyPixelNear (without, { 24, 13, 216, 48 }, palette::textColour, 10));
    EXPECT_FALSE (anyPixelNear (without, { 240, 0, 300, 73 }, palette::textColour, 60));

    // ...and nothing but the header band where the brand image was.
    EXPECT_TRUE (anyPixelNear (withArt, { 571, 19, 126, 35 }, palette::textColour, 40));
    // With the artwork this area matches at tolerance 40; without it not even the looser 60 may
    // find the text colour.
    EXPECT_FALSE (anyPixelNear (without, { 571, 19, 126, 35 }, palette::textColour, 60));
}
