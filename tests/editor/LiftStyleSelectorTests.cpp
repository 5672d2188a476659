/*
 * Checks that the combo box for the Lift style and the three parameters behind it agree in both
 * directions. One group of tests sets parameters as a host would and reads the text the selector
 * then shows. The other picks items and reads back the parameters, or the log of changes and
 * gestures a listener collects from the processor. Several modes share parameters, so the tests
 * also fix which mode wins and which values a choice leaves alone.
 */
#include "EditorTestSupport.h"

using namespace vell;
using vell::test::EditorFixture;

namespace
{

// What the host hears: every parameter change and gesture, in order.
struct HostRecorder : juce::AudioProcessorListener
{
    // Changes and gestures go into one list as text, so a test can compare their relative order
    // with a single joined string.
    juce::StringArray events;
    juce::AudioProcessor& processor;

    // Listens from construction to destruction, so set up the starting state first if it should
    // stay out of the log. The processor must outlive the recorder, because the destructor still
    // calls it.
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    // Expects the parameter at this index to carry an ID, since the result of the cast is used
    // directly.
    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // JUCE passes the normalised value from 0 to 1 here, not the plain one, so the number can
        // differ from what setParameter was given. The expected logs contain just 0 and 1.
        events.add (idOf (index) + "=" + juce::String (value));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

struct LiftStyleFixture : EditorFixture
{
    juce::ComboBox& selector() const { return comboBox ("liftStyle"); }

    // The synchronous notification runs the selector's change handler before this returns, so
    // callers can check parameters on the next line. ComboBox sends nothing when the ID and text
    // are already the selected ones.
    void choose (int itemId) { selector().setSelectedId (itemId, juce::sendNotificationSync); }

    // Takes plain values, with profile as an index from 0, and writes the parameters one after
    // another. Any listener therefore sees the mixed states in between.
    void setStyle (int profile, bool ascend, bool bloom)
    {
        setParameter ("liftProfile", (float) profile);
        setParameter ("liftAscend", ascend ? 1.0f : 0.0f);
        setParameter ("liftBloom", bloom ? 1.0f : 0.0f);
    }

    void expectParameters (int profile, bool ascend, bool bloom) const
    {
        EXPECT_EQ (parameterValue ("liftProfile"), (float) profile);
        EXPECT_EQ (parameterValue ("liftAscend"), ascend ? 1.0f : 0.0f);
        EXPECT_EQ (parameterValue ("liftBloom"), bloom ? 1.0f : 0.0f);
    }
};

} // namespace

TEST_F (LiftStyleFixture, ListsTheProfilesThenTheTwoSwitches)
{
    const juce::StringArray expected { "Classic", "Air", "Spiral", "Surge", "Ascend", "Bloom" };
    ASSERT_EQ (selector().getNumItems(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (selector().getItemText (i), expected[i]);
        // Item IDs start at 1 because ComboBox keeps 0 for "nothing selected". Profile 2, Spiral,
        // is therefore item 3.
        EXPECT_EQ (selector().getItemId (i), i + 1);
    }
}

TEST_F (LiftStyleFixture, AFreshInstanceShowsBloom)
{
    EXPECT_EQ (selector().getText(), "Bloom");
}

TEST_F (LiftStyleFixture, ShowsTheModeTheProcessorRunsWhateverTheHostSets)
{
    struct Case { int profile; bool ascend, bloom; const char* shown; };
    const Case cases[] = {
        { 0, false, false, "Classic" },
        { 0, false, true, "Bloom" },
        { 1, false, false, "Air" },
        { 1, false, true, "Air" },    // Bloom only applies to Classic
        { 3, false, true, "Surge" },
        { 2, true, false, "Ascend" }, // Ascend wins over every profile...
        { 0, true, true, "Ascend" },  // ...and over Bloom
        { 3, true, true, "Ascend" },
    };

    for (const auto& c : cases)
    {
        // No message loop runs before the check, so a change made on this thread must reach the
        // selector at once. The cases share one editor, and each sets all three parameters, so
        // none depends on the case before it.
        setStyle (c.profile, c.ascend, c.bloom);
        EXPECT_EQ (selector().getText(), c.shown) << c.profile << c.ascend << c.bloom;
    }
}

TEST_F (LiftStyleFixture, HostChangesFromAnotherThreadReachTheSelector)
{
    std::thread host ([this] { setParameter ("liftAscend", 1.0f); });
    // Joining first makes sure the write has finished, so the old text below shows a pending
    // update and not a thread that has yet to run.
    host.join();

    EXPECT_EQ (selector().getText(), "Bloom"); // not yet: it arrives on the message thread
    vell::test::runMessageLoop (50);
    EXPECT_EQ (selector().getText(), "Ascend");
}

TEST_F (LiftStyleFixture, ChoosingAnItemWritesTheThreeParameters)
{
    struct Step { int itemId; int profile; bool ascend, bloom; const char* shown; };
    // The steps build on each other: each starts from the parameters the one before left. Picking
    // item 5 after Spiral gives profile 2 with Ascend on, while picking it after Bloom gives
    // profile 0 and turns Bloom off. Reordering the rows changes the expected values.
    const Step steps[] = {
        { 3, 2, false, false, "Spiral" },
        { 5, 2, true, false, "Ascend" }, // Ascend keeps the profile
        { 3, 2, false, false, "Spiral" }, // choosing the profile turns Ascend off
        { 6, 0, false, true, "Bloom" },
        { 5, 0, true, false, "Ascend" },
        { 6, 0, false, true, "Bloom" },
        { 4, 3, false, false, "Surge" },
        { 1, 0, false, false, "Classic" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.itemId);
        choose (step.itemId);
        expectParameters (step.profile, step.ascend, step.bloom);
        EXPECT_EQ (selector().getText(), step.shown);
    }
}

TEST_F (LiftStyleFixture, EachWriteIsOneCompleteGestureAndUnchangedValuesAreSkipped)
{
    setStyle (2, false, false); // Spiral

    HostRecorder host (processor);
    choose (5);

    // Bloom is already off, so only Ascend is written.
    EXPECT_EQ (host.events.joinIntoString (", "), "begin liftAscend, liftAscend=1, end liftAscend");

    // The state is now profile 2, Ascend on, Bloom off, so choosing Bloom changes all three
    // values. Ascend is written last, and since it wins over the others, the mode in force stays
    // Ascend until that final write.
    host.events.clear();
    choose (6);
    EXPECT_EQ (host.events.joinIntoString (", "),
               "begin liftBloom, liftBloom=1, end liftBloom, "
               "begin liftProfile, liftProfile=0, end liftProfile, "
               "begin liftAscend, liftAscend=0, end liftAscend");
}

TEST_F (LiftStyleFixture, ChoosingTheShownItemWritesNothing)
{
    setStyle (1, false, true); // shows "Air", with Bloom left on by automation
    HostRecorder host (processor);

    // Air is item 2 and already selected. Had the choice been written out like a new one, it would
    // have switched Bloom off and lost the automated value.
    choose (2);
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    expectParameters (1, false, true);

    // Even when the choice is reported again, values the parameters already hold are not sent.
    setStyle (0, false, true);
    host.events.clear();
    ASSERT_TRUE (selector().onChange != nullptr);
    // Calling the handler directly gets past ComboBox's own check for an unchanged selection, so
    // this tests the handler's comparison with the current parameter values.
    selector().onChange();
    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
}
