/*
 * Checks the renderer end to end: a test writes a generated signal to a scratch file, fills in
 * render options, calls the renderer and compares what it reads back from disk. The reference is
 * either the processor driven directly in one block, another render with different options, or
 * values worked out by hand. The style test alone skips files and applies options straight to a
 * processor. Render calls within a test share one scratch directory, so a later render can read a
 * settings file that an earlier one saved.
 */
#include "TestAudioFiles.h"

#include "lift/LiftVoiceCatalogue.h"
#include "plugin/ParameterIds.h"
#include "plugin/TavornProcessor.h"
#include "renderer/FileRenderer.h"
#include "renderer/ProcessorSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vell::render
{
namespace
{
using testing::AudioClip;
using testing::ScratchDirectory;

// Expected length of what follows the input in every output file; the direct reference pads by the
// same amount, and the summary test's text spells it out (0.25 s in gives 2.850 s out).
constexpr double tailSeconds = 2.6;

// Rounds instead of truncating, because 2.6 has no exact binary form and a product just under a
// whole number would lose a frame. At 48 kHz this gives 124800 frames, at 44.1 kHz 114660.
int tailFrames (double sampleRate)
{
    return (int) std::llround (tailSeconds * sampleRate);
}

// Takes the value in the parameter's own units (6.0 for a drive, 3.0 for a profile index) and
// normalises it, since the host-facing setter expects 0 to 1. The id must exist: it is looked up
// and dereferenced at once.
void setParameter (TavornProcessor& processor, const char* id, float valueInOwnUnits)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (valueInOwnUnits));
}

// The raw value is in the parameter's own units, not normalised, so it compares directly with
// numbers such as profile 3.
float rawValue (TavornProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The reference: the processor driven directly, input and tail in one single block.
juce::AudioBuffer<float> processDirectly (const AudioClip& input, const std::function<void (TavornProcessor&)>& configure)
{
    const int numChannels = input.samples.getNumChannels();
    const int numFrames = input.samples.getNumSamples() + tailFrames (input.sampleRate);
    const auto channels = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    // Order matters here: the bus layout and the settings are both in place before prepareToPlay,
    // so the processor is prepared for the right channel count with its parameters already set.
    TavornProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    EXPECT_TRUE (processor.setBusesLayout (layout));
    configure (processor);

    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    // A newly sized AudioBuffer holds undefined samples, and the copy below fills only the input's
    // span, so without this the tail would be fed garbage instead of silence.
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, input.samples, ch, 0, input.samples.getNumSamples());

    // The whole length is announced as the maximum block size, because the single processBlock
    // call below hands over every frame at once.
    processor.prepareToPlay (input.sampleRate, numFrames);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

// GoogleTest builds a new fixture object for each test, so each has its own scratch member and
// names like "in.wav" can be reused between tests.
class FileRendering : public ::testing::Test
{
protected:
    // Sets nothing but the two paths; everything else keeps its default, so a test lists just the
    // settings it depends on.
    RenderOptions options (const juce::String& input, const juce::String& output) const
    {
        RenderOptions result;
        result.inputPath = scratch.path (input);
        result.outputPath = scratch.path (output);
        return result;
    }

    RenderReport render (const RenderOptions& renderOptions)
    {
        auto result = renderFile (renderOptions);
        // A fatal assertion cannot be used in a function that returns a value, so a refused render
        // is recorded as a failure and an empty report goes back. The calling test carries on, and
        // its later checks may fail as a consequence.
        if (auto* error = std::get_if<std::string> (&result))
        {
            ADD_FAILURE() << *error;
            return {};
        }
        return std::get<RenderReport> (result);
    }

    AudioClip output (const juce::String& name) const { return testing::readAudioFile (scratch.file (name)); }

    ScratchDirectory scratch;
};

TEST_F (FileRendering, StylesSetTheThreeStyleParametersAsTheEditorDoes)
{
    struct Case
    {
        LiftStyle style;
        float profile, ascend, bloom;
    };
    // Every case starts from Surge with both switches on, so each write (and each value kept)
    // shows.
    const Case cases[] { { LiftStyle::classic, 0, 0, 0 }, { LiftStyle::air, 1, 0, 0 },
                         { LiftStyle::spiral, 2, 0, 0 },   { LiftStyle::surge, 3, 0, 0 },
                         { LiftStyle::ascend, 3, 1, 0 },   { LiftStyle::bloom, 0, 0, 1 } };

    for (const auto& expected : cases)
    {
        TavornProcessor processor;
        setParameter (processor, ids::liftProfile, 3.0f);
        setParameter (processor, ids::liftAscend, 1.0f);
        setParameter (processor, ids::liftBloom, 1.0f);

        // Nothing but the style is set, so any change from the starting values comes from the
        // style alone.
        RenderOptions styleOnly;
        styleOnly.style = expected.style;
        applySettings (processor, styleOnly);

        const float profile = rawValue (processor, ids::liftProfile);
        const float ascend = rawValue (processor, ids::liftAscend);
        const float bloom = rawValue (processor, ids::liftBloom);
        EXPECT_EQ (profile, expected.profile) << (int) expected.style;
        EXPECT_EQ (ascend, expected.ascend) << (int) expected.style;
        EXPECT_EQ (bloom, expected.bloom) << (int) expected.style;
        // Checks the way back from parameters to style. The profile alone is not enough: Surge and
        // Ascend share profile 3, Classic and Bloom share profile 0, and only the switches tell
        // them apart.
        EXPECT_EQ (liftStyleFor ((int) profile, ascend >= 0.5f, bloom >= 0.5f), expected.style);
    }
}

struct StaticCase
{
    int numChannels;
    double sampleRate;
};

class StaticRender : public FileRendering, public ::testing::WithParamInterface<StaticCase>
{
};

TEST_P (StaticRender, MatchesTheProcessorDrivenDirectlyWhateverTheBlockSize)
{
    const auto [numChannels, sampleRate] = GetParam();
    // The extra 17 frames make 11042 frames at 44.1 kHz and 12017 at 48 kHz, neither a multiple of
    // 64 or 512. Reading the file back gives the reference the samples after rounding to the
    // file's bit depth, the same ones the renderer will read.
    const auto input = testing::writeAndReadBack (scratch.file ("in.wav"),
                                                  testing::makeTestSignal (numChannels, sampleRate, (int) (0.25 * sampleRate) + 17), 24);

    // These values mirror the options set in the loop below and must be changed together with
    // them; profile 2 stands for the Spiral style chosen there.
    const auto expected = processDirectly (input, [] (TavornProcessor& processor)
    {
        setParameter (processor, ids::mass, 0.6f);
        setParameter (processor, ids::lift, 0.4f);
        setParameter (processor, ids::liftProfile, 2.0f); // Spiral
        setParameter (processor, ids::liftBloom, 0.0f);
        setParameter (processor, ids::massTone, -0.3f);
        setParameter (processor, ids::massDrive, 6.0f);
        setParameter (processor, ids::massVoicing, 1.0f); // Focus
    });

    for (int blockSize : { 64, 512 })
    {
        auto settings = options ("in.wav", "out.wav");
        settings[Parameter::mass] = 0.6f;
        settings[Parameter::lift] = 0.4f;
        settings.style = LiftStyle::spiral;
        settings[Parameter::massTone] = -0.3f;
        settings[Parameter::massDrive] = 6.0f;
        settings[Parameter::massVoicing] = 1.0f;
        settings.blockSize = blockSize;

        const auto report = render (settings);
        const auto rendered = output ("out.wav");

        EXPECT_EQ (rendered.sampleRate, sampleRate);
        // No format is chosen above, so this also pins the default output to 32 bits.
        EXPECT_EQ (rendered.bitsPerSample, 32);
        EXPECT_EQ (rendered.samples.getNumChannels(), numChannels);
        EXPECT_EQ (rendered.samples.getNumSamples(), input.samples.getNumSamples() + tailFrames (sampleRate));
        EXPECT_EQ (report.outputFrames, rendered.samples.getNumSamples());
        EXPECT_TRUE (testing::sameSamples (rendered.samples, expected)) << "block " << blockSize;
    }

    // The settings must have done something, or the comparison above proves little.
    EXPECT_GT (std::abs (expected.getSample (0, 2000) - input.samples.getSample (0, 2000)), 1.0e-3f);
    // Looks only at the frames after the input's end, where the processor was fed silence: a
    // signal above 1.0e-4 there shows that the tail comparison covers real sound.
    EXPECT_GT (expected.getMagnitude (input.samples.getNumSamples(), tailFrames (sampleRate)), 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, StaticRender,
                          ::testing::Values (StaticCase { 1, 44100.0 }, StaticCase { 2, 48000.0 }));

TEST_F (FileRendering, RampChangesTheParameterAtTheFirstControlPointAfterItsStep)
{
    // Mass jumps from 0 to 1 between 0.1 s and 0.1001 s (frames 4800 and 4804.8 at 48 kHz).
    // Ramps are read every 32 frames from the file's start, whatever the block size, so the dry
    // signal passes untouched up to frame 4832, the first control point after the step, for
    // blocks that line up with the control points (512, 64) and for those that do not (7).
    const auto input = testing::writeAndReadBack (scratch.file ("in.wav"), testing::makeTestSignal (2, 48000.0, 9600), 24);
    // Equal to 151 * 32. The control point before it, 150 * 32 = 4800, falls exactly on 0.1 s,
    // where the ramp still reads 0.
    constexpr int firstWetFrame = 4832;

    for (const int blockSize : { 512, 64, 7 })
    {
        auto settings = options ("in.wav", "out.wav");
        settings.style = LiftStyle::classic;
        // The parser returns either a curve or an error text; std::get throws on the latter, which
        // fails the test.
        settings.massRamp = std::get<AutomationCurve> (parseAutomationCurve ("--mass-ramp", "0:0,0.1:0,0.1001:1", massRange));
        settings.blockSize = blockSize;
        render (settings);
        const auto rendered = output ("out.wav");

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < firstWetFrame; ++i)
                ASSERT_EQ (rendered.samples.getSample (ch, i), input.samples.getSample (ch, i))
                    << "block " << blockSize << ", frame " << i;

            // One frame may happen to match the input even when wet, so the largest difference
            // over 64 frames, two control intervals, is taken.
            float largestChange = 0.0f;
            for (int i = firstWetFrame; i < firstWetFrame + 64; ++i)
                largestChange = std::max (largestChange, std::abs (rendered.samples.getSample (ch, i) - input.samples.getSample (ch, i)));
            EXPECT_GT (largestChange, 0.0f) << "block " << blockSize;
        }
    }
}

TEST_F (FileRendering, EveryInputFormatGivesTheSameOutput)
{
    // All three containers store 24-bit samples without loss, so the decoded input, and with it
    // the render, should not depend on the format.
    const auto input = testing::makeTestSignal (2, 48000.0, 6000);
    juce::AudioBuffer<float> first;

    for (const juce::String name : { "in.wav", "in.aiff", "in.flac" })
    {
        testing::writeAudioFile (scratch.file (name), input, 24);
        auto settings = options (name, "out-" + name + ".wav");
        settings[Parameter::mass] = 0.5f;
        settings[Parameter::lift] = 0.5f;
        render (settings);

        const auto rendered = output ("out-" + name + ".wav");
        // An empty buffer means no render has been kept yet: the WAV result becomes the reference
        // for the AIFF and FLAC ones.
        if (first.getNumChannels() == 0)
            first = rendered.samples;
        else
            EXPECT_TRUE (testing::sameSamples (rendered.samples, first)) << name;
    }
}

TEST_F (FileRendering, Pcm24OutputRoundsTheFloatRender)
{
    testing::writeAudioFile (scratch.file ("in.wav"), testing::makeTestSignal (1, 48000.0, 6000), 24);

    auto settings = options ("in.wav", "float.wav");
    settings[Parameter::mass] = 0.8f;
    render (settings);
    // The same settings object is reused, so the two renders differ in nothing but path and sample
    // format.
    settings.outputPath = scratch.path ("pcm24.wav");
    settings.format = SampleFormat::pcm24;
    render (settings);

    const auto exact = output ("float.wav");
    const auto rounded = output ("pcm24.wav");
    EXPECT_EQ (rounded.bitsPerSample, 24);
    ASSERT_EQ (rounded.samples.getNumSamples(), exact.samples.getNumSamples());

    // One 24-bit step, 1 / 2^23. Rounding to nearest is off by at most half of this, so the
    // tolerance leaves as much again to spare.
    const float step = 1.0f / 8388608.0f;
    for (int i = 0; i < exact.samples.getNumSamples(); ++i)
        ASSERT_NEAR (rounded.samples.getSample (0, i), exact.samples.getSample (0, i), step) << i;
}

TEST_F (FileRendering, SavedStateCarriesTheSettingsAndOptionsOverrideIt)
{
    testing::writeAudioFile (scratch.file ("in.wav"), testing::makeTestSignal (2, 48000.0, 6000), 24);

    auto original = options ("in.wav", "original.wav");
    original[Parameter::mass] = 0.6f;
    original[Parameter::lift] = 0.7f;
    original.style = LiftStyle::air;
    original.saveStatePath = scratch.path ("settings.state");
    // Has to run first: this render also writes the settings file that the next two load.
    render (original);

    auto restored = options ("in.wav", "restored.wav");
    restored.statePath = scratch.path ("settings.state");
    render (restored);
    EXPECT_TRUE (testing::sameSamples (output ("restored.wav").samples, output ("original.wav").samples));

    auto overridden = options ("in.wav", "overridden.wav");
    overridden.statePath = scratch.path ("settings.state");
    // Mass alone is overridden; lift 0.7 and the Air style have to come from the saved file for
    // the result to match the explicit render below.
    overridden[Parameter::mass] = 0.2f;
    render (overridden);

    auto explicitly = options ("in.wav", "explicit.wav");
    explicitly[Parameter::mass] = 0.2f;
    explicitly[Parameter::lift] = 0.7f;
    explicitly.style = LiftStyle::air;
    render (explicitly);

    EXPECT_TRUE (testing::sameSamples (output ("overridden.wav").samples, output ("explicit.wav").samples));
    // Shows that moving mass from 0.6 to 0.2 is audible in the samples; otherwise the equality
    // above would hold even if the override were ignored.
    EXPECT_FALSE (testing::sameSamples (output ("overridden.wav").samples, output ("original.wav").samples));
}

TEST_F (FileRendering, SummaryOfADryRunIsWorkedOutByHand)
{
    // A 1 kHz sine of amplitude 0.5 at 48 kHz: whole cycles of 48 samples, a sample on each
    // crest. Peak -6.02 dBFS, RMS 0.5/sqrt 2 = -9.03 dBFS. Nothing is switched on, so the
    // output is the input followed by 2.6 s of silence; its RMS is taken over the input's span
    // as the input's is, so it too reads -9.03 dBFS (over the whole 2.85 s it would read
    // 10 log10 (0.25 / 2.85) = 10.57 dB lower, -19.60 dBFS).
    AudioClip sine { juce::AudioBuffer<float> (1, 12000), 48000.0, 24 };
    // 12000 frames are 250 whole cycles, and i = 12 lands on a crest with exactly a quarter turn.
    for (int i = 0; i < 12000; ++i)
        sine.samples.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 48.0));
    testing::writeAudioFile (scratch.file ("sine.wav"), sine, 32);

    auto settings = options ("sine.wav", "dry.wav");
    settings.style = LiftStyle::classic;
    const auto report = render (settings);

    //
    // Loudness (EBU R128) is measured over the input's span in both: the input is shorter than
    // one 400 ms gating block, so it has none, -inf, and so has the output over the same span.
    // The true peak of a sine sampled on its crests is its peak. The tail is silence.
    EXPECT_EQ (summarise (report), "mono, 48000 Hz, 0.250 s in, 2.850 s out\n"
                                   "input:          peak -6.02 dBFS, RMS -9.03 dBFS\n"
                                   "output:         peak -6.02 dBFS, RMS -9.03 dBFS\n"
                                   "loudness in:    -inf LUFS integrated, range 0.0 LU, true peak -6.0 dBTP\n"
                                   "loudness out:   -inf LUFS integrated, range 0.0 LU, true peak -6.0 dBTP\n"
                                   "tail:           2.600 s, silent\n"
                                   "gain reduction: deepest 0.00 dB\n"
                                   "lift high-pass: off\n");

    settings.outputPath = scratch.path ("wet.wav");
    settings[Parameter::mass] = 1.0f;
    // The ramp spans the input's full 0.25 s, so lift keeps moving while there is signal.
    settings.liftRamp = std::get<AutomationCurve> (parseAutomationCurve ("--lift-ramp", "0:0,0.25:1", liftRange));
    const auto wet = render (settings);

    EXPECT_GT (wet.deepestGainReductionDb, 1.0f);
    EXPECT_TRUE (wet.liftHighPassUsed);
    EXPECT_GT (wet.lowestLiftHighPassHz, 0.0f);
    // Strictly less: the high-pass frequency must have moved during the render, not merely been
    // switched on.
    EXPECT_LT (wet.lowestLiftHighPassHz, wet.highestLiftHighPassHz);
}

} // namespace
} // namespace vell::render
