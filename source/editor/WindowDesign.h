#pragma once

#include <array>
#include <cstdint>

// The window's design as plain numbers and words: where each painted element and each control
// sits in the design space, its corners, shades, line widths, typefaces and the words it sets.
// The editor paints and lays out from this table and the page's build prints it for the page
// (web/DesignTable.cpp), so both windows show one design. Framework-free on purpose, so that a build without JUCE can read it.
// The seven named colours live in Palette.h; these are the shades only one element uses.
namespace vell::design
{

struct Point
{
    float x, y;
};

struct Box
{
    float x, y, width, height;
};

struct Size
{
    float width, height;
};

// Colours are 0xAARRGGBB.
using Argb = std::uint32_t;

enum class Face
{
    words,  // the typeface for labels and titles
    numbers // the typeface for readouts
};

struct Font
{
    Face face;
    float height;
    bool bold;
};

// A line of text centred vertically in its box, against the box's left or right edge.
enum class Align
{
    left,
    right
};

struct TextLine
{
    Box box;
    Font font;
    Align align = Align::left;
};

struct Label
{
    const char* text;
    TextLine line;
};

// The name each face is asked for by, and the embedded open face of similar metrics that stands
// in where the system lacks it.
struct Typeface
{
    const char* name;
    const char* standIn;
};

inline constexpr Typeface wordsTypeface { "Segoe UI", "Open Sans" };
inline constexpr Typeface numbersTypeface { "Consolas", "JetBrains Mono" };

// Every position is given in this space, which is also the window's initial size in pixels.
inline constexpr float width = 720.0f;
inline constexpr float height = 460.0f;

// The window scales between these fractions of the design size, keeping its proportions.
inline constexpr float smallestScale = 0.8f;
inline constexpr float largestScale = 1.6f;

struct Header
{
    Box band { 0.0f, 0.0f, width, 74.0f };
    // The band shades along this line, from the first colour to the second.
    Point shadeFrom { 20.0f, 0.0f };
    Point shadeTo { 400.0f, 74.0f };
    Argb shadeFromColour = 0xff302235u;
    Argb shadeToColour = 0xff19151fu;
    // A hairline under the band, from the Mass accent to the Lift accent at these opacities.
    Box rule { 24.0f, 73.0f, 672.0f, 1.0f };
    float ruleMassAlpha = 0.7f;
    float ruleLiftAlpha = 0.36f;
    // The identity artwork, or this title where the artwork is missing.
    Box identity { 24.0f, 13.0f, 216.0f, 48.0f };
    Label title { "TAVORN", { identity, { Face::words, 34.0f, true } } };
    Box brand { 571.0f, 19.0f, 126.0f, 35.0f };
};

inline constexpr Header header {};

// What a card shows; the Lift card's words follow its style.
struct CardWords
{
    const char* title;
    const char* subtitle;
    const char* meterLabel;
};

inline constexpr CardWords massWords { "MASS", "Compression & saturation", "Gain reduction" };
inline constexpr CardWords liftWords { "LIFT", "Filter sweep & ambience", "Ambience" };
inline constexpr CardWords liftRisingWords { "LIFT", "Reverb bloom & rising layer", "Reverb + rise" };

// Both cards share their rows, so everything inside one is placed from the card's top left.
struct Card
{
    Box mass { 24.0f, 87.0f, 329.0f, 282.0f };
    Box lift { 367.0f, 87.0f, 329.0f, 282.0f };
    float corner = 10.0f;
    // The fill shades top to bottom: the accent taken this far towards topColour, then bottomColour.
    Argb topColour = 0xff2b2334u;
    float topColourMix = 0.94f;
    Argb bottomColour = 0xff211a2au;
    // The outline: the accent taken this far towards the outline colour.
    float outlineMix = 0.86f;
    Box tab { 18.0f, 19.0f, 3.0f, 19.0f };
    float tabCorner = 1.5f;
    TextLine title { { 30.0f, 14.0f, 270.0f, 27.0f }, { Face::words, 25.0f, true } };
    TextLine subtitle { { 18.0f, 46.0f, 285.0f, 17.0f }, { Face::words, 14.0f, false } };
    Box meterStrip { 14.0f, 225.0f, 301.0f, 45.0f };
    float meterStripCorner = 6.0f;
    TextLine meterLabel { { 25.0f, 231.0f, 121.0f, 16.0f }, { Face::words, 12.0f, true } };
    TextLine meterValue { { 116.0f, 231.0f, 188.0f, 16.0f }, { Face::numbers, 12.0f, false }, Align::right };
    Box meterBar { 25.0f, 254.0f, 279.0f, 5.0f };
};

inline constexpr Card card {};

struct Footer
{
    Box panel { 24.0f, 382.0f, 672.0f, 54.0f };
    float corner = 8.0f;
    Box divider { 360.0f, 394.0f, 1.0f, 29.0f };
};

inline constexpr Footer footer {};

// The input and output readouts, each placed from its origin.
struct LevelMeter
{
    Point inputOrigin { 70.0f, 393.0f };
    Point outputOrigin { 413.0f, 393.0f };
    const char* inputLabel = "Input";
    const char* outputLabel = "Output";
    TextLine label { { 0.0f, 0.0f, 70.0f, 16.0f }, { Face::words, 13.0f, true } };
    TextLine value { { 100.0f, 0.0f, 129.0f, 16.0f }, { Face::numbers, 13.0f, false }, Align::right };
    Box bar { 0.0f, 21.0f, 229.0f, 6.0f };
    Argb colour = 0xffd1c3ddu;
    Argb fullScaleColour = 0xffff826fu; // at or above 0 dBFS
};

inline constexpr LevelMeter levelMeter {};

// Segments share a bar's width, each narrower than its pitch by the gap. Lit segments brighten
// from left to right, from firstAlpha by up to alphaRise.
struct SegmentBar
{
    int segments = 36;
    float gap = 2.0f;
    float corner = 1.2f;
    float firstAlpha = 0.53f;
    float alphaRise = 0.47f;
    Argb unlitColour = 0xff392f43u;
};

inline constexpr SegmentBar segmentBar {};

// How readings become bar lengths and words.
struct MeterScale
{
    float floorDb = -60.0f;
    float fullBarGainReductionDb = 12.0f;
    float gainReductionShownFromDb = 0.05f; // below it the readout settles on none
    const char* silence = "\xe2\x88\x92\xe2\x88\x9e"; // minus sign, infinity
    const char* levelUnit = " dBFS";
    const char* reductionUnit = " dB";
    const char* highPassPrefix = "HP ";
    const char* noHighPass = "Full range";
    const char* kilohertzUnit = " kHz";
    const char* hertzUnit = " Hz";
};

inline constexpr MeterScale meterScale {};

// The Mass settings panel's backdrop and the words beside its controls: headings in the text
// colour, hints muted.
struct SettingsPanel
{
    Box area { 149.0f, 156.0f, 190.0f, 144.0f };
    float corner = 6.0f;
    std::array<Label, 3> headings { {
        { "Voicing", { { 161.0f, 166.0f, 77.0f, 21.0f }, { Face::words, 14.0f, true } } },
        { "Tone", { { 161.0f, 194.0f, 100.0f, 17.0f }, { Face::words, 14.0f, true } } },
        { "Input drive", { { 161.0f, 253.0f, 120.0f, 17.0f }, { Face::words, 14.0f, true } } },
    } };
    std::array<Label, 2> hints { {
        { "Warm", { { 161.0f, 235.0f, 49.0f, 14.0f }, { Face::words, 12.0f, false } } },
        { "Bright", { { 217.0f, 235.0f, 41.0f, 14.0f }, { Face::words, 12.0f, false }, Align::right } },
    } };
};

inline constexpr SettingsPanel settingsPanel {};

// Where the controls sit. A dial's area holds its value box under it.
struct Controls
{
    Box massDialClosed { 103.0f, 151.0f, 171.0f, 149.0f };
    Box massDialOpen { 42.0f, 164.0f, 101.0f, 130.0f }; // beside the open settings panel
    Box liftDial { 446.0f, 151.0f, 171.0f, 149.0f };
    Box massSettingsButton { 239.0f, 105.0f, 99.0f, 24.0f };
    Box liftStyleBox { 582.0f, 105.0f, 99.0f, 24.0f };
    Box massVoicingBox { 241.0f, 166.0f, 85.0f, 22.0f };
    Box massToneSlider { 160.0f, 211.0f, 166.0f, 25.0f };
    Box massDriveSlider { 160.0f, 269.0f, 166.0f, 25.0f };
    // Value boxes keep their pixel size at every window scale so the numbers stay readable.
    Size dialValueBox { 86.0f, 24.0f };
    Size detailValueBox { 64.0f, 23.0f };
    Font dialValueFont { Face::numbers, 17.0f, true };
    Font detailValueFont { Face::numbers, 14.0f, true };
    // Buttons and selectors set their words in bold words at this fraction of their height,
    // within these limits.
    float fontOfHeight = 0.57f;
    float smallestFont = 11.0f;
    float largestFont = 17.0f;
    float buttonCorner = 4.0f;
};

inline constexpr Controls controls {};

// A rotary dial, scaled to its area. Angles are radians clockwise from twelve o'clock; lengths
// not given as ratios are in pixels.
struct Dial
{
    float startAngle = 3.926991f; // 225 degrees
    float endAngle = 8.63938f;    // 495 degrees: the gap at the bottom
    float radiusOfArea = 0.398f;  // of the area's shorter side
    // Ticks across the sweep, from these distances beyond the radius to tickTo; the ends and the
    // middle one are longer.
    int ticks = 11;
    float majorTickFrom = 5.0f;
    float minorTickFrom = 7.0f;
    float tickTo = 9.0f;
    float tickWidth = 1.0f;
    Argb tickColour = 0xff82708eu;
    float trackWidth = 4.0f;
    Argb trackColour = 0xff55455fu;
    // Under the value arc, a wider faint one.
    float glowWidth = 8.0f;
    float glowAlpha = 0.12f;
    float knobOfRadius = 1.53f;
    // The shadow is the knob moved by (x, y) and grown by width and height.
    Box knobShadow { -3.0f, -1.0f, 6.0f, 6.0f };
    Argb knobShadowColour = 0xff100c17u;
    // The knob shades from the accent taken this far towards the top left colour.
    Argb knobTopLeftColour = 0xff41344du;
    float knobTopLeftMix = 0.92f;
    Argb knobBottomRightColour = 0xff251d30u;
    float ringWidth = 1.0f;
    float rimInset = 0.5f;
    Argb rimColour = 0xff756382u;
    float innerRingInset = 5.0f;
    Argb innerRingColour = 0xff4f405cu;
    float hoverRingOutset = 2.0f;
    float hoverAlpha = 0.55f;
    float focusAlpha = 0.9f;
    // The pointer runs between these fractions of the radius.
    float pointerFrom = 0.48f;
    float pointerTo = 0.67f;
    float pointerWidth = 2.6f;
};

inline constexpr Dial dial {};

} // namespace vell::design
