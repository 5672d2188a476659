/*
 * Draws a rotary dial through TavornEditor::DialLook into an off-screen picture and checks single
 * pixels for the expected colours. drawDial makes a fresh picture for a position from 0 to 1, and
 * pixelAt turns a dial angle and a distance from the centre into a pixel. The test compares
 * positions 0, 0.5 and 1.
 */
#include "EditorTestSupport.h"

#include "editor/Palette.h"

#include <cmath>

using namespace vell;
using namespace vell::test;

namespace
{

const juce::Colour trackColour { 0xff55455fu };
constexpr float startAngle = 3.926991f;
constexpr float endAngle = 8.63938f;

// A dial drawn into a 200 x 200 picture: centre (100, 100), arc radius 0.398 x 200 = 79.6.
juce::Image drawDial (float position)
{
    TavornEditor::DialLook look;
    juce::Slider slider;
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::massAccent);

    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    g.fillAll (palette::windowColour);
    look.drawRotarySlider (g, 0, 0, 200, 200, position, startAngle, endAngle, slider);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, float angle, float distance)
{
    // Angles run clockwise from twelve o'clock, so x uses the sine and y subtracts the cosine. For
    // startAngle (225 degrees) and distance 45.77 this gives (67, 132), the lower left.
    return image.getPixelAt ((int) (100.0f + distance * std::sin (angle)), (int) (100.0f - distance * std::cos (angle)));
}

} // namespace

TEST (DialLook, ValueArcGrowsClockwiseFromTheStartAndThePointerFollows)
{
    const auto radius = 200.0f * 0.398f;
    const auto top = juce::MathConstants<float>::twoPi; // twelve o'clock, half-way along the sweep

    const auto empty = drawDial (0.0f);
    EXPECT_EQ (pixelAt (empty, top, radius), trackColour) << "no value arc at 0";
    EXPECT_TRUE (coloursClose (pixelAt (empty, startAngle, radius * 0.575f), palette::massAccent, 3)) << "pointer at the start";

    const auto full = drawDial (1.0f);
    EXPECT_EQ (pixelAt (full, top, radius), palette::massAccent);
    EXPECT_TRUE (coloursClose (pixelAt (full, endAngle, radius * 0.575f), palette::massAccent, 3)) << "pointer at the end";

    const auto half = drawDial (0.5f);
    // 0.3 radians is about 24 pixels along the arc, clear of the value arc's end at the top.
    EXPECT_EQ (pixelAt (half, top - 0.3f, radius), palette::massAccent);
    EXPECT_EQ (pixelAt (half, top + 0.3f, radius), trackColour);

    // The gap at the bottom stays empty whatever the value.
    EXPECT_EQ (pixelAt (full, juce::MathConstants<float>::pi, radius), palette::windowColour);
}
