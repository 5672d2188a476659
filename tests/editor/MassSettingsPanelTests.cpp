/*
 * Exercises the panel that opens from the Mass settings button: its visibility, layout, button
 * texts, keyboard handling and values. Tests open it through a simulated click, then look at the
 * button's toggle state, the three panel controls and the bounds of the Mass dial, which differ
 * between open and closed. Most of this works on an editor that is not on screen. The focus test
 * needs a real window, and skips itself where there is no display or no focus to be had.
 */
#include "EditorTestSupport.h"

using namespace vell;
using vell::test::EditorFixture;

namespace
{

struct PanelFixture : EditorFixture
{
    // triggerClick posts a message instead of clicking at once, so the loop has to run before the
    // panel's state can be checked.
    void click()
    {
        settingsButton().triggerClick();
        vell::test::runMessageLoop (20);
    }

    // True if all three controls match the expectation. Asking for false therefore means all are
    // hidden, which is stricter than negating the answer for true. isVisible reads the component's
    // own flag, so no window on screen is needed.
    bool panelControlsVisible (bool expected) const
    {
        return slider ("massTone").isVisible() == expected && slider ("massDrive").isVisible() == expected
            && comboBox ("massVoicing").isVisible() == expected;
    }

    // Puts the window on screen (Xvfb under test), where keyboard focus exists.
    void showOnDesktop()
    {
        // Has to come before the window is created, because Xlib's default handler ends the
        // process on an error.
        vell::test::ignoreXErrors();
        editor->setVisible (true);
        editor->addToDesktop (0);
        editor->toFront (true);
        vell::test::runMessageLoop (100);
    }
};

const juce::KeyPress escape { juce::KeyPress::escapeKey };

} // namespace

TEST_F (PanelFixture, ButtonOpensAndClosesThePanel)
{
    const auto otherBounds = [this]
    {
        return juce::Array<juce::Rectangle<int>> { slider ("lift").getBounds(), settingsButton().getBounds(),
                                                   comboBox ("liftStyle").getBounds(), slider ("massTone").getBounds(),
                                                   slider ("massDrive").getBounds(), comboBox ("massVoicing").getBounds() };
    };
    // Includes the bounds of the panel's hidden controls, so these must already be in their final
    // place while the panel is closed.
    const auto closedBounds = otherBounds();

    click();
    EXPECT_TRUE (settingsButton().getToggleState());
    EXPECT_EQ (settingsButton().getButtonText(), "Done");
    EXPECT_EQ (settingsButton().getTooltip(), "Close Mass settings");
    EXPECT_EQ (settingsButton().getTitle(), "Mass tone, voicing and input drive");
    EXPECT_TRUE (panelControlsVisible (true));
    EXPECT_EQ (slider ("mass").getBounds(), juce::Rectangle<int> (42, 164, 101, 130));
    EXPECT_EQ (otherBounds(), closedBounds); // only the Mass dial moves

    click();
    EXPECT_FALSE (settingsButton().getToggleState());
    EXPECT_EQ (settingsButton().getButtonText(), "Tone / Drive");
    EXPECT_EQ (settingsButton().getTooltip(), "Adjust tone, voicing and input drive");
    EXPECT_TRUE (panelControlsVisible (false));
    EXPECT_EQ (slider ("mass").getBounds(), juce::Rectangle<int> (103, 151, 171, 149));
}

TEST_F (PanelFixture, EscapeClosesAnOpenPanelOnly)
{
    // Returning false leaves the key unused, so it can travel on to whoever else handles Escape.
    EXPECT_FALSE (editor->keyPressed (escape)); // closed: not ours

    click();
    // KeyPress compares modifiers too, so Escape with Shift, Ctrl or Alt counts as a different key
    // and must leave the panel open.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (settingsButton().getToggleState());

    // Unlike a click, this closes the panel within the call, so no message loop is needed before
    // the checks.
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_FALSE (settingsButton().getToggleState());
    EXPECT_EQ (settingsButton().getButtonText(), "Tone / Drive");
    EXPECT_TRUE (panelControlsVisible (false));
}

TEST_F (PanelFixture, EscapeHandsTheFocusToTheButtonWhichReopensThePanel)
{
    showOnDesktop();
    if (! editor->isShowing() || editor->getPeer() == nullptr)
        GTEST_SKIP() << "no display to show the window on";

    click();
    // Focus goes to a control that closing the panel will hide, so the editor has to hand it on.
    // The check with true also accepts focus on a child of the slider, such as its text box.
    slider ("massTone").grabKeyboardFocus();
    vell::test::runMessageLoop (50);
    if (! slider ("massTone").hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus";

    EXPECT_TRUE (editor->keyPressed (escape));
    // With false, the button itself must hold the focus, not a child.
    EXPECT_TRUE (settingsButton().hasKeyboardFocus (false));

    // Return on the focused button takes the click path.
    auto& button = static_cast<juce::Component&> (settingsButton());
    // Button makes keyPressed protected, while Component has it public, hence the call through the
    // base reference. The key triggers an asynchronous click, so the loop must run again.
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    vell::test::runMessageLoop (20);
    EXPECT_TRUE (settingsButton().getToggleState());
    EXPECT_TRUE (panelControlsVisible (true));
}

TEST_F (PanelFixture, OpeningShowsValuesTheHostChangedWhileClosed)
{
    setParameter ("massTone", 0.35f);
    setParameter ("massDrive", -6.0f);
    setParameter ("massVoicing", 1.0f);

    click();
    // 0.35 has no exact float form, so the slider's double is compared with a tolerance. -6.0 is
    // exact and can be compared directly.
    EXPECT_NEAR (slider ("massTone").getValue(), 0.35, 1.0e-6);
    EXPECT_EQ (slider ("massTone").getTextFromValue (slider ("massTone").getValue()), "35");
    EXPECT_DOUBLE_EQ (slider ("massDrive").getValue(), -6.0);
    EXPECT_EQ (comboBox ("massVoicing").getText(), "Focus");
}

TEST_F (PanelFixture, ResizingWhileOpenKeepsTheOpenLayout)
{
    click();
    // The expected bounds are the open ones from the first test scaled by 1.6, and by 0.8 below,
    // with the edges pushed outward to whole pixels. The left edge 42 becomes 67.2 and so 67, the
    // right edge 143 becomes 228.8 and so 229, which gives a width of 162.
    editor->setSize (1152, 736);
    EXPECT_EQ (slider ("mass").getBounds(), juce::Rectangle<int> (67, 262, 162, 209));
    EXPECT_TRUE (panelControlsVisible (true));

    editor->setSize (576, 368);
    EXPECT_EQ (slider ("mass").getBounds(), juce::Rectangle<int> (33, 131, 82, 105));
}

TEST_F (PanelFixture, ANewWindowStartsClosed)
{
    click();
    openEditor();
    EXPECT_FALSE (settingsButton().getToggleState());
    EXPECT_TRUE (panelControlsVisible (false));
}
