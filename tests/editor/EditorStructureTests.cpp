/*
 * Checks the editor's window and controls without looking at pixels: titles, focus order, bounds,
 * key steps, value texts, fonts and resize limits. Tables of expected controls and layouts drive
 * the larger loops, and the fixture tests find controls by component ID. A fixture test starts
 * with a new processor and editor, so parameters begin at their defaults; the construction test
 * builds its own pair, because there the parameters have to change before the editor exists.
 * Resizes, key presses and parameter changes are checked straight after the call, with no message
 * loop in between.
 */
#include "EditorTestSupport.h"

#include "editor/UiFonts.h"

using namespace vell;
using vell::test::EditorFixture;

namespace
{

// One row of the control table. A focusOrder of 0 is JUCE's value for no explicit order; the rows
// that use it are the controls that start hidden.
struct ControlExpectation
{
    const char* componentId;
    const char* title;
    const char* tooltip;
    int focusOrder;
    bool visible;
};

const ControlExpectation controls[] = {
    { "mass", "Mass", "Compression and saturation. Double-click the dial to reset.", 1, true },
    { "lift", "Lift", "Filter sweep and ambience. Double-click the dial to reset.", 2, true },
    { "massSettings", "Mass tone, voicing and input drive", "Adjust tone, voicing and input drive", 3, true },
    { "liftStyle", "Lift profile", "Choose a buildup profile", 4, true },
    { "massVoicing", "Mass voicing", "Tilt shapes the output. Focus drives a frequency band into saturation.", 0, false },
    { "massTone", "Tone", "Shape the saturation from warm to bright", 0, false },
    { "massDrive", "Input drive", "Set how hard Mass is driven", 0, false },
};

juce::String tooltipOf (juce::Component& component)
{
    // TooltipClient is an interface apart from Component, so a control without it yields an empty
    // string instead of a failed cast.
    auto* client = dynamic_cast<juce::TooltipClient*> (&component);
    return client != nullptr ? client->getTooltip() : juce::String();
}

// Expected bounds by component ID at one window size. The edges are rounded, not the width: at
// 1152 x 736 (scale 1.6) the mass dial's left edge 103 gives 164.8, down to 164, and its right
// edge 274 gives 438.4, up to 439, hence the width of 275.
struct LayoutCase
{
    int width, height;
    std::map<juce::String, juce::Rectangle<int>> bounds;
};

// Design rectangles scaled and rounded outwards to whole pixels.
const LayoutCase layouts[] = {
    { 720, 460, { { "mass", { 103, 151, 171, 149 } }, { "lift", { 446, 151, 171, 149 } },
                  { "massSettings", { 239, 105, 99, 24 } }, { "liftStyle", { 582, 105, 99, 24 } },
                  { "massVoicing", { 241, 166, 85, 22 } }, { "massTone", { 160, 211, 166, 25 } },
                  { "massDrive", { 160, 269, 166, 25 } } } },
    { 1152, 736, { { "mass", { 164, 241, 275, 239 } }, { "lift", { 713, 241, 275, 239 } },
                   { "massSettings", { 382, 168, 159, 39 } }, { "liftStyle", { 931, 168, 159, 39 } },
                   { "massVoicing", { 385, 265, 137, 36 } }, { "massTone", { 256, 337, 266, 41 } },
                   { "massDrive", { 256, 430, 266, 41 } } } },
    { 576, 368, { { "mass", { 82, 120, 138, 120 } }, { "lift", { 356, 120, 138, 120 } },
                  { "massSettings", { 191, 84, 80, 20 } }, { "liftStyle", { 465, 84, 80, 20 } },
                  { "massVoicing", { 192, 132, 69, 19 } }, { "massTone", { 128, 168, 133, 21 } },
                  { "massDrive", { 128, 215, 133, 21 } } } },
};

juce::Label* textBoxOf (juce::Slider& slider)
{
    // A JUCE slider keeps its value box as a Label child, so the first Label found is taken as the
    // box; nullptr means there is none.
    for (auto* c : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label;
    return nullptr;
}

} // namespace

TEST_F (EditorFixture, WindowIsTheDesignSizeAndResizesWithinLimitsAtAFixedAspectRatio)
{
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 460);
    EXPECT_EQ (editor->getTitle(), "Vellurant TAVORN");
    EXPECT_TRUE (editor->isOpaque());
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 576);
    EXPECT_EQ (constrainer->getMinimumHeight(), 368);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1152);
    EXPECT_EQ (constrainer->getMaximumHeight(), 736);
    // The limits are 0.8 and 1.6 times the design size, so both have this ratio and it cannot
    // conflict with them.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 720.0 / 460.0);

    // A host asking for an odd size gets the nearest allowed one with the same proportions.
    juce::Rectangle<int> asked { 0, 0, 2000, 900 };
    // The last two flags say that the bottom and right edges are being dragged. Both 2000 and 900
    // exceed the limits, so they fall to 1152 and 736, which already have the fixed ratio.
    constrainer->checkBounds (asked, editor->getBounds(), {}, false, false, true, true);
    EXPECT_EQ (asked.getWidth(), 1152);
    EXPECT_EQ (asked.getHeight(), 736);
}

TEST_F (EditorFixture, ControlsCarryTheirIdsTitlesTooltipsFocusOrderAndVisibility)
{
    for (const auto& expected : controls)
    {
        SCOPED_TRACE (expected.componentId);
        auto& control = child<juce::Component> (expected.componentId);
        EXPECT_EQ (control.getTitle(), expected.title);
        EXPECT_EQ (tooltipOf (control), expected.tooltip);
        EXPECT_EQ (control.getExplicitFocusOrder(), expected.focusOrder);
        EXPECT_EQ (control.isVisible(), expected.visible);
        EXPECT_NE (dynamic_cast<TavornEditor::DialLook*> (&control.getLookAndFeel()), nullptr);
        // Compares addresses: the controls have to share one DialLook object, not just the type.
        EXPECT_EQ (&control.getLookAndFeel(), &slider ("mass").getLookAndFeel());
    }

    EXPECT_EQ (slider ("mass").getName(), "Mass");
    EXPECT_EQ (slider ("mass").getDescription(), "Compression and saturation");
    EXPECT_EQ (slider ("lift").getDescription(), "Filter sweep and ambience");
    EXPECT_TRUE (slider ("massTone").getName().isEmpty());
    EXPECT_EQ (slider ("massDrive").getDescription(), "Set how hard Mass is driven");
    EXPECT_EQ (settingsButton().getButtonText(), "Tone / Drive");
    EXPECT_FALSE (settingsButton().getToggleState());
    EXPECT_TRUE (settingsButton().getClickingTogglesState());

    // The two panel sliders are still hidden here, but already have to accept focus.
    for (auto id : { "mass", "lift", "massTone", "massDrive", "massSettings" })
        EXPECT_TRUE (child<juce::Component> (id).getWantsKeyboardFocus()) << id;
}

// The keys move a dial as they move the page's (web/page/app.js): the arrows by 0.01, Page Up
// and Page Down by 0.1, Home and End to the ends, never past them.
TEST_F (EditorFixture, DialKeysMoveAsThePagesDo)
{
    for (auto id : { "mass", "lift" })
    {
        SCOPED_TRACE (id);
        auto& dial = slider (id);
        // Calls the key handler directly, so the dial needs no real focus, and returns the
        // parameter rather than the slider value to show that the change got through. The presses
        // build on one another, starting from the default 0.
        const auto press = [&] (int keyCode) { EXPECT_TRUE (dial.keyPressed (juce::KeyPress (keyCode))); return parameterValue (id); };
        EXPECT_FLOAT_EQ (press (juce::KeyPress::pageUpKey), 0.1f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::upKey), 0.11f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::rightKey), 0.12f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::leftKey), 0.11f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::downKey), 0.1f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::pageDownKey), 0.0f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::pageDownKey), 0.0f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::endKey), 1.0f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::upKey), 1.0f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::pageDownKey), 0.9f);
        EXPECT_FLOAT_EQ (press (juce::KeyPress::homeKey), 0.0f);
    }
}

TEST_F (EditorFixture, DialsSweepTwoSeventyDegreesAndResetToZero)
{
    for (auto id : { "mass", "lift" })
    {
        SCOPED_TRACE (id);
        auto& dial = slider (id);
        EXPECT_EQ (dial.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        const auto rotary = dial.getRotaryParameters();
        // The end is 495 rather than 135 degrees so that the angle grows through the sweep: 495 -
        // 225 = 270, with the middle at 360, twelve o'clock.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::degreesToRadians (225.0f));
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::degreesToRadians (495.0f));
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (dial.getMouseDragSensitivity(), 200);
        EXPECT_FALSE (dial.getVelocityBasedMode());
        EXPECT_EQ (dial.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (dial.isTextBoxEditable());
        EXPECT_DOUBLE_EQ (dial.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (dial.getMaximum(), 1.0);
        // 0.001f widened to double differs from 0.001 by about 5e-11, so the interval is compared
        // as a float.
        EXPECT_FLOAT_EQ ((float) dial.getInterval(), 0.001f);
    }

    for (auto id : { "massTone", "massDrive" })
    {
        EXPECT_EQ (slider (id).getSliderStyle(), juce::Slider::LinearHorizontal) << id;
        EXPECT_EQ (slider (id).getTextBoxPosition(), juce::Slider::TextBoxRight) << id;
    }

    // Every slider's double-click (or Alt-click) returns its parameter to the default, 0.
    for (auto id : { "mass", "lift", "massTone", "massDrive" })
    {
        EXPECT_TRUE (slider (id).isDoubleClickReturnEnabled()) << id;
        EXPECT_DOUBLE_EQ (slider (id).getDoubleClickReturnValue(), 0.0) << id;
    }
}

TEST_F (EditorFixture, ValueBoxesUseTheParametersTexts)
{
    setParameter ("mass", 0.5f);
    setParameter ("massTone", 0.0f);
    setParameter ("massDrive", 3.5f);

    // Formats the value the slider now holds, so the check covers both the parameter reaching the
    // slider and its text.
    EXPECT_EQ (slider ("mass").getTextFromValue (slider ("mass").getValue()), "50%");
    EXPECT_EQ (slider ("massTone").getTextFromValue (slider ("massTone").getValue()), "Center");
    EXPECT_EQ (slider ("massDrive").getTextFromValue (slider ("massDrive").getValue()), "+3.5 dB");
}

TEST (EditorConstruction, ShowsTheSavedStateBeforeTheFirstPaint)
{
    TavornProcessor processor;
    auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // setValueNotifyingHost takes a position from 0 to 1, so plain values are converted first.
        // The values 1 for massVoicing and 2 for liftProfile then show as Focus and Spiral.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("mass", 0.25f);
    set ("lift", 0.75f);
    set ("massVoicing", 1.0f);
    set ("liftProfile", 2.0f);
    set ("liftBloom", 0.0f);

    // The constructor alone has to bring the controls up to date, since no message loop or paint
    // runs before the checks. Declared after the processor, the editor is also destroyed first.
    TavornEditor editor (processor);

    auto& mass = *dynamic_cast<juce::Slider*> (editor.findChildWithID ("mass"));
    auto& lift = *dynamic_cast<juce::Slider*> (editor.findChildWithID ("lift"));
    auto& voicing = *dynamic_cast<juce::ComboBox*> (editor.findChildWithID ("massVoicing"));
    auto& style = *dynamic_cast<juce::ComboBox*> (editor.findChildWithID ("liftStyle"));

    EXPECT_NEAR (mass.getValue(), 0.25, 1.0e-6);
    EXPECT_NEAR (lift.getValue(), 0.75, 1.0e-6);
    EXPECT_EQ (voicing.getText(), "Focus");
    EXPECT_EQ (style.getText(), "Spiral");
}

TEST_F (EditorFixture, LayoutScalesEveryControlButNotTheValueBoxes)
{
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (juce::String (layout.width) + " x " + juce::String (layout.height));
        // The same editor goes from 720 to 1152 and then down to 576 wide, so a size left over
        // from the previous step would show.
        editor->setSize (layout.width, layout.height);

        for (const auto& [id, expected] : layout.bounds)
            EXPECT_EQ (child<juce::Component> (id).getBounds(), expected) << id;

        for (auto id : { "mass", "lift" })
        {
            auto* box = textBoxOf (slider (id));
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getWidth(), 86) << id;
            EXPECT_EQ (box->getHeight(), 24) << id;
        }

        for (auto id : { "massTone", "massDrive" })
        {
            // Reads the configured size, not the box's bounds: at 576 x 368 these sliders are 21
            // high, less than the 23 asked for.
            EXPECT_EQ (slider (id).getTextBoxWidth(), 64) << id;
            EXPECT_EQ (slider (id).getTextBoxHeight(), 23) << id;
        }
    }
}

TEST_F (EditorFixture, ControlFontsFollowTheControlHeightWithinLimits)
{
    struct Case { int width, height; float buttonFont, voicingFont; };
    // The font is 0.57 of the control height, kept between 11 and 17. At the design size the
    // button is 24 high, giving 13.68, and the voicing box 22, giving 12.54.
    const Case cases[] = {
        { 720, 460, 13.68f, 12.54f },
        { 1152, 736, 17.0f, 17.0f }, // 0.57 x 39 = 22.2, limited to 17
        { 576, 368, 11.4f, 11.0f },  // 0.57 x 19 = 10.8, raised to 11
    };

    auto& look = dynamic_cast<juce::LookAndFeel_V4&> (settingsButton().getLookAndFeel());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        editor->setSize (c.width, c.height);

        const auto buttonFont = look.getTextButtonFont (settingsButton(), settingsButton().getHeight());
        EXPECT_NEAR (buttonFont.getHeight(), c.buttonFont, 1.0e-4f);
        // This is the name the font asks for, so the check does not depend on the face being
        // installed.
        EXPECT_EQ (buttonFont.getTypefaceName(), "Segoe UI");
        EXPECT_TRUE (buttonFont.isBold());

        EXPECT_NEAR (look.getComboBoxFont (comboBox ("liftStyle")).getHeight(), c.buttonFont, 1.0e-4f);
        EXPECT_NEAR (look.getComboBoxFont (comboBox ("massVoicing")).getHeight(), c.voicingFont, 1.0e-4f);
    }
}

TEST_F (EditorFixture, ValueBoxesUseTheBoldNumberFace)
{
    for (auto [id, height] : { std::pair { "mass", 17.0f }, { "lift", 17.0f }, { "massTone", 14.0f }, { "massDrive", 14.0f } })
    {
        auto* box = textBoxOf (slider (id));
        ASSERT_NE (box, nullptr) << id;
        EXPECT_EQ (box->getFont().getTypefaceName(), "Consolas") << id;
        EXPECT_TRUE (box->getFont().isBold()) << id;
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), height) << id;
    }
}
