/*
 * Checks what TavornProcessor saves as its state and how it takes states back: its own, older
 * ones, foreign ones and damaged ones. Helpers set parameters, take the state as a block of bytes,
 * or build such a block from XML text. A readable state sets the parameters it names, puts other
 * known ones to 0 and leaves Mass alone when it is missing. An unreadable state must change
 * nothing, which is checked by comparing the saved bytes from before and after.
 */
#include <gtest/gtest.h>

#include "plugin/TavornProcessor.h"

#include <cmath>
#include <limits>
#include <string>

using namespace vell;

namespace
{
const char* const allIds[] = { "mass", "lift", "massTone", "massDrive", "liftProfile", "liftAscend", "massVoicing", "liftBloom" };

// Reads the plain value, for instance decibels or a choice's index, not the normalised one. The id
// must be a known one, since the pointer is used at once.
float valueOf (TavornProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void setParameter (TavornProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (TavornProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (TavornProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A saved state as an older release (or another program) would have written it.
juce::MemoryBlock stateFromXml (const juce::String& xmlText)
{
    // The text has to be well-formed: parseXML gives null for anything else and its result is
    // dereferenced directly. Damaged texts go through stateFromText instead.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// Every value here is non-zero except liftBloom, which starts at 1 in a fresh instance. A
// parameter wrongly cleared, or Bloom wrongly left at its default, therefore shows.
void setDistinctValues (TavornProcessor& processor)
{
    setParameter (processor, "mass", 0.625f);
    setParameter (processor, "lift", 0.25f);
    setParameter (processor, "massTone", -0.35f);
    setParameter (processor, "massDrive", 7.5f);
    setParameter (processor, "liftProfile", 2.0f);
    setParameter (processor, "liftAscend", 1.0f);
    setParameter (processor, "massVoicing", 1.0f);
    setParameter (processor, "liftBloom", 0.0f);
}
} // namespace

TEST (SavedState, RoundTripIntoAFreshInstance)
{
    TavornProcessor source;
    setDistinctValues (source);
    const auto saved = stateOf (source);

    // Unpacked with JUCE's own reader, so the shape is checked independently of the processor's
    // loading code: one PARAM child for each of the eight parameters.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TAVORN"));
    EXPECT_EQ (xml->getNumChildElements(), 8);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }

    TavornProcessor restored;
    load (restored, saved);
    for (const char* id : allIds)
        EXPECT_FLOAT_EQ (valueOf (restored, id), valueOf (source, id)) << id;

    // Loading its own state appends nothing.
    load (restored, stateOf (restored));
    // More than eight children would mean that loading had added entries for parameters the state
    // already held.
    EXPECT_EQ (restored.parameters.copyState().getNumChildren(), 8);
}

TEST (SavedState, OlderStatesLoadMissingParametersAtZero)
{
    TavornProcessor processor;
    setDistinctValues (processor);
    // Bloom is raised to 1 first; otherwise it would be 0 already and its check below would prove
    // nothing.
    setParameter (processor, "liftBloom", 1.0f);
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="mass" value="0.5"/><PARAM id="lift" value="0.75"/></TAVORN>)"));

    EXPECT_FLOAT_EQ (valueOf (processor, "mass"), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (processor, "lift"), 0.75f);
    // These were non-zero before the load and are not named in the state, so they neither keep
    // their value nor return to their default.
    for (const char* id : { "massTone", "massDrive", "liftProfile", "liftAscend", "massVoicing", "liftBloom" })
        EXPECT_EQ (valueOf (processor, id), 0.0f) << id;
    // The state brought only two children, so the six missing ones have been added and the next
    // save is complete.
    EXPECT_EQ (processor.parameters.copyState().getNumChildren(), 8);
}

TEST (SavedState, StateWithoutBloomLoadsBloomOffEvenInAFreshInstance)
{
    TavornProcessor processor;
    // Fatal, because the test means something only if a fresh instance starts with Bloom on: the 0
    // found later must then come from the load.
    ASSERT_EQ (valueOf (processor, "liftBloom"), 1.0f);
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="mass" value="0.1"/><PARAM id="lift" value="0.2"/>)"
                                   R"(<PARAM id="massTone" value="0.3"/><PARAM id="massDrive" value="-6"/>)"
                                   R"(<PARAM id="liftProfile" value="3"/><PARAM id="liftAscend" value="0"/>)"
                                   R"(<PARAM id="massVoicing" value="1"/></TAVORN>)"));
    EXPECT_EQ (valueOf (processor, "liftBloom"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "massTone"), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (processor, "massDrive"), -6.0f);
    EXPECT_EQ (valueOf (processor, "liftProfile"), 3.0f);
}

TEST (SavedState, MissingMassKeepsTheCurrentValueAndAValuelessChildGivesTheDefault)
{
    TavornProcessor processor;
    setParameter (processor, "mass", 0.8f);
    setParameter (processor, "liftBloom", 0.0f);
    // Three cases in one state: Mass is absent, Bloom is present without a value, and one id is
    // unknown and must not disturb the others. Bloom was set to 0 above so that its return to the
    // default of 1 can be seen.
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="lift" value="0.5"/><PARAM id="liftBloom"/>)"
                                   R"(<PARAM id="laterFeature" value="0.9"/></TAVORN>)"));

    EXPECT_FLOAT_EQ (valueOf (processor, "mass"), 0.8f);
    EXPECT_FLOAT_EQ (valueOf (processor, "lift"), 0.5f);
    EXPECT_EQ (valueOf (processor, "liftBloom"), 1.0f); // present without a value: its default
    EXPECT_EQ (valueOf (processor, "liftAscend"), 0.0f);
}

TEST (SavedState, ForeignOrBrokenDataChangesNothing)
{
    TavornProcessor processor;
    setDistinctValues (processor);
    const auto before = stateOf (processor);

    juce::MemoryBlock randomBytes (512);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    juce::Random random (42);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random.nextInt (256);

    // In order: no data at all, noise, a well-formed state whose root has another name, and four
    // bytes that are too few to hold a length and a text.
    const juce::MemoryBlock cases[] = {
        {},
        randomBytes,
        stateFromXml (R"(<OTHER><PARAM id="mass" value="1"/></OTHER>)"),
        juce::MemoryBlock ("VC2!", 4),
    };

    for (const auto& data : cases)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        // Compares the whole saved block, so a change to any parameter shows. The processor is not
        // set up again between cases.
        EXPECT_EQ (stateOf (processor), before);
    }
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (processor), before);
}

TEST (SavedState, OutOfRangeValuesAreLimitedByTheParameter)
{
    TavornProcessor processor;
    // Values beyond the range are moved to its nearest end and not refused: 3 becomes 1, and -40
    // becomes -18.
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="mass" value="3"/><PARAM id="massDrive" value="-40"/></TAVORN>)"));
    EXPECT_EQ (valueOf (processor, "mass"), 1.0f);
    EXPECT_EQ (valueOf (processor, "massDrive"), -18.0f);
}

TEST (SavedState, ValuesThatAreNotNumbersLoadAsZero)
{
    TavornProcessor processor;
    // Starting from non-zero values shows that the bad numbers really load as 0 and are not simply
    // skipped.
    setDistinctValues (processor);
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="mass" value="nan"/><PARAM id="lift" value="inf"/>)"
                                   R"(<PARAM id="massTone" value="NaN"/><PARAM id="massDrive" value="-inf"/>)"
                                   R"(<PARAM id="liftProfile" value="nan"/><PARAM id="liftAscend" value="nan"/>)"
                                   R"(<PARAM id="massVoicing" value="nan"/><PARAM id="liftBloom" value="nan"/></TAVORN>)"));

    for (const char* id : allIds)
        EXPECT_EQ (valueOf (processor, id), 0.0f) << id;
    EXPECT_EQ (processor.parameters.getParameter ("massTone")->getCurrentValueAsText(), "Center");

    // Numbers are read as the leading number of the text; one too large to read counts as
    // non-finite (found by fuzzing: the framework's own reader overflows on its exponent).
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="mass" value=" +0.5"/><PARAM id="lift" value=".25 dB"/>)"
                                   R"(<PARAM id="massTone" value="-0.31e39500000238418579"/><PARAM id="massDrive" value="abc"/>)"
                                   R"(<PARAM id="liftProfile" value="2.0"/><PARAM id="liftBloom" value="1e-400"/></TAVORN>)"));
    // Leading blanks and a plus sign are accepted, and so is a number without a digit before its
    // point; the "dB" after it is ignored.
    EXPECT_FLOAT_EQ (valueOf (processor, "mass"), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (processor, "lift"), 0.25f);
    // The huge exponent makes this text count as non-finite, so the result is 0 and not -0.31.
    // "abc" has no leading number and gives 0 as well.
    EXPECT_EQ (valueOf (processor, "massTone"), 0.0f);
    EXPECT_EQ (valueOf (processor, "massDrive"), 0.0f);
    EXPECT_EQ (valueOf (processor, "liftProfile"), 2.0f);
    // 1e-400 is smaller than any double can hold and reads as 0, which switches off the Bloom that
    // was left at 0 by the first load.
    EXPECT_EQ (valueOf (processor, "liftBloom"), 0.0f);
}

// A broken host can automate NaN into a parameter; the state written afterwards holds 0 there.
TEST (SavedState, ValuesThatAreNotNumbersAreSavedAsZero)
{
    TavornProcessor processor;
    setDistinctValues (processor);
    processor.parameters.getParameter ("massTone")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    processor.parameters.getParameter ("lift")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (processor).getData(), (int) stateOf (processor).getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* child : xml->getChildIterator())
    {
        // Looks at the written text itself, so the state is finite for whatever reads it and not
        // only after this plug-in's own repair on loading.
        const auto text = child->getStringAttribute ("value");
        EXPECT_TRUE (std::isfinite (text.getDoubleValue())) << child->getStringAttribute ("id") << ": " << text;
    }

    TavornProcessor restored;
    load (restored, stateOf (processor));
    EXPECT_EQ (valueOf (restored, "massTone"), 0.0f);
    EXPECT_EQ (valueOf (restored, "lift"), 0.0f);
    // A value that was fine comes through untouched: only the two NaN parameters turn to 0.
    EXPECT_FLOAT_EQ (valueOf (restored, "mass"), 0.625f);
}

// Damaged XML can give a parameter's value twice; the instance plays the first, and so must the
// state it saves.
TEST (SavedState, AValueGivenTwiceLoadsAndSavesAsTheOneThatPlays)
{
    TavornProcessor processor;
    // 7.5 lies above the range and would be limited to 1, so 0.625 can only come from the first
    // value.
    load (processor, stateFromXml (R"(<TAVORN><PARAM id="mass" value="0.625" value="7.5"/></TAVORN>)"));
    EXPECT_FLOAT_EQ (valueOf (processor, "mass"), 0.625f);

    TavornProcessor restored;
    load (restored, stateOf (processor));
    EXPECT_FLOAT_EQ (valueOf (restored, "mass"), 0.625f);
    // Byte equality shows that the first save already holds the value that plays, with nothing
    // left over from the second one.
    EXPECT_EQ (stateOf (restored), stateOf (processor));
}

// The container around raw XML text, for damaged texts the framework's own parser must not see
// while the test builds them.
juce::MemoryBlock stateFromText (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length counts the closing zero byte too: a text of 10 bytes gives 11, and a block of 4 +
    // 4 + 11 = 19 bytes.
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Damaged states that would make the framework's XML reader read past the text, hang or run out
// of stack are ignored like any other unreadable state (the first two found by fuzzing).
TEST (SavedState, DamagedXmlThatWouldHangOrExhaustTheReaderIsIgnored)
{
    TavornProcessor processor;
    setDistinctValues (processor);
    const auto before = stateOf (processor);

    // The tags are opened 200000 deep and not one is closed; a reader that calls itself for each
    // level would need as many stack frames. Mass is 1 at the front, so even a partial load would
    // differ from the 0.625 set above.
    std::string deep = R"(<TAVORN><PARAM id="mass" value="1"/>)";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    // In UTF-8, 0xED opens a three-byte character. The first text ends in a lone one, so a reader
    // that skips ahead by the promised length would step over the closing zero. The two after it
    // put a processing instruction inside a tag and between child elements.
    const std::string damaged[] = {
        "<TAVORN><PARAM id=\"mass\" value=\"1\" note=\"\xed\xed\xed\xed\"/></TAVORN>\xed",
        R"(<TAVORN><PARAM id="mass" value="1" <?xml version="1.0"?> value="0"/></TAVORN>)",
        R"(<?xml version="1.0"?> <TAVORN><PARAM id="mass" value="1"/><?x?> text</TAVORN>)",
        deep,
    };
    for (const auto& text : damaged)
    {
        load (processor, stateFromText (text));
        // The message shows only the first 80 characters, as the deep text is some 600,000 long.
        EXPECT_EQ (stateOf (processor), before) << text.substr (0, 80);
    }

    // What the plug-in writes itself, and deeper children a later version might add, still load.
    load (processor, stateFromText (R"(<?xml version="1.0" encoding="UTF-8"?> <!-- a <?note?> --> )"
                                    R"(<TAVORN><PARAM id="mass" value="0.25" note="a > b, é € 𝄞"/><EXTRA><A><B/></A></EXTRA></TAVORN>)"));
    // The text just loaded holds things a strict check could mistake for damage: a declaration,
    // "<?" inside a comment, ">" inside an attribute, characters of two, three and four bytes, and
    // elements nested three deep. Mass moving from 0.625 to 0.25 shows that it was accepted.
    EXPECT_FLOAT_EQ (valueOf (processor, "mass"), 0.25f);
}
