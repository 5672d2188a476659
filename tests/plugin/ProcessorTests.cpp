/*
 * Runs a TavornProcessor directly, with no host or wrapper in between, and checks its fixed
 * answers, bus layouts, audio and meters. The tests that play audio first call prepareToPlay, then
 * feed constant, sine or silent blocks and read the result from the buffer or from getMeters.
 * Engine and meters carry their state from block to block until prepareToPlay or reset clears
 * them. Expected meter readings are therefore worked out from the number of samples played since
 * the last loud block and the sample rate.
 */
#include <gtest/gtest.h>

#include "plugin/TavornProcessor.h"

#include <cmath>
#include <limits>

using namespace vell;

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Takes the plain value, such as a Mass of 1 or a level in dB, and normalises it, since
// setValueNotifyingHost expects 0 to 1. The id must exist, as the pointer is not checked.
void setParameter (TavornProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float read (const std::atomic<float>& value) { return MeterValues::read (value); }

// Plays the same constant level several times. The buffer is refilled for each block because
// processBlock writes its output over the input, and it is dropped at the end, so callers see the
// effect in the processor's meters.
void processBlocks (TavornProcessor& processor, int numChannels, int blockSize, int numBlocks, float level)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, blockSize);
        processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST (Processor, FixedAnswersToTheHost)
{
    TavornProcessor processor;
    EXPECT_EQ (processor.getName(), "Vellurant TAVORN");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 2.6);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty());
    // With none named here, the VST3 wrapper supplies its own bypass parameter and the processor
    // meets bypass through processBlockBypassed.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getChannelCountOfBus (true, 0), 2);
    EXPECT_EQ (processor.getChannelCountOfBus (false, 0), 2);
    // The bus layout is fixed: a host can neither add an input nor remove the output.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (Processor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    // One processor serves all cases, because the query only asks about a layout and does not
    // apply it.
    TavornProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, MeterReleaseIsTheSameForEveryBlockSize)
{
    // A full-scale block, then 0.25 s of silence: e^-2 of full scale, whatever the block size.
    for (int blockSize : { 64, 2048 })
    {
        TavornProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        processBlocks (processor, 2, blockSize, 1, 1.0f);
        // The meter takes a new peak at once, with no rise time, so a single block is enough to
        // reach full scale.
        EXPECT_FLOAT_EQ (read (processor.getMeters().inputPeak), 1.0f);

        // The division drops the remainder: 64 gives 187 blocks and leaves 32 samples, 2048 gives
        // 5 blocks and leaves 1760. The leftover goes out as one shorter block, so both sizes play
        // exactly 12000 silent samples.
        const int silentBlocks = 12000 / blockSize; // 0.25 s at 48 kHz
        juce::AudioBuffer<float> silence (2, 12000 - silentBlocks * blockSize);
        processBlocks (processor, 2, blockSize, silentBlocks, 0.0f);
        if (silence.getNumSamples() > 0)
        {
            // A new AudioBuffer does not initialise its samples, so they must be cleared before
            // they count as silence.
            silence.clear();
            juce::MidiBuffer midi;
            processor.processBlock (silence, midi);
        }
        // A fall to e^-2 in 0.25 s is a rate of 8 per second. The output meter must read the same,
        // since a fresh instance passes its input through unchanged.
        EXPECT_NEAR (read (processor.getMeters().inputPeak), std::exp (-2.0f), 1.0e-4f) << blockSize;
        EXPECT_NEAR (read (processor.getMeters().outputPeak), std::exp (-2.0f), 1.0e-4f) << blockSize;
    }
}

TEST (Processor, EmptyBlockLeavesTheMetersAndPrepareClearsThem)
{
    TavornProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    processBlocks (processor, 2, 256, 1, 0.5f);

    // Zero samples mean that no time has passed, so the meters may neither fall nor take the empty
    // block's peak of 0.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    EXPECT_FLOAT_EQ (read (processor.getMeters().inputPeak), 0.5f);
    EXPECT_FLOAT_EQ (read (processor.getMeters().outputPeak), 0.5f);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (read (processor.getMeters().inputPeak), 0.0f);
    EXPECT_EQ (read (processor.getMeters().outputPeak), 0.0f);
    // Raises the meters again, so that reset() has something to clear.
    processBlocks (processor, 2, 256, 1, 0.5f);
    processor.reset();
    EXPECT_EQ (read (processor.getMeters().inputPeak), 0.0f);
}

TEST (Processor, NonFiniteInputNeverFreezesAMeter)
{
    TavornProcessor processor;
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    buffer.clear();
    // An infinite or NaN peak would stay that way, because multiplying it by a release factor
    // changes nothing. The finite 0.25 comes after the NaN in the same channel and must still be
    // found.
    buffer.setSample (0, 10, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 20, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 30, 0.25f);
    processor.processBlock (buffer, midi);

    const auto& meters = processor.getMeters();
    for (auto* value : { &meters.inputPeak, &meters.outputPeak, &meters.gainReductionDb, &meters.liftHighPassHz, &meters.ambienceLevel })
        EXPECT_TRUE (std::isfinite (read (*value)));
    EXPECT_FLOAT_EQ (read (meters.inputPeak), 0.25f);

    // 100 blocks of 480 samples are one second. At 8 per second the peak falls to 0.25 * e^-8,
    // about 0.00008, well below the limit.
    processBlocks (processor, 2, 480, 100, 0.0f);
    EXPECT_LT (read (meters.inputPeak), 1.0e-3f);
}

// A rate that is not a positive number (a broken host) is played as the common 44.1 kHz: the
// meters keep their ballistics instead of turning NaN or growing without end.
TEST (Processor, UnusableSampleRateKeepsTheMetersFinite)
{
    for (const double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        TavornProcessor processor;
        // Both macros are turned up so that the meters fed by the engine have something to follow,
        // not just the input peak.
        setParameter (processor, "mass", 1.0f);
        setParameter (processor, "lift", 1.0f);
        processor.prepareToPlay (rate, 441);
        processBlocks (processor, 2, 441, 1, 1.0f);

        // 25 blocks of 441 samples are 0.25 s at the fallback rate: the peak release e^-2.
        processBlocks (processor, 2, 441, 25, 0.0f);
        const auto& meters = processor.getMeters();
        // Only the input peak has a value known in advance. The output at full Mass and Lift
        // depends on the engine, so the other meters need only be finite.
        EXPECT_NEAR (read (meters.inputPeak), std::exp (-2.0f), 1.0e-4f);
        for (auto* value : { &meters.outputPeak, &meters.gainReductionDb, &meters.liftHighPassHz, &meters.ambienceLevel })
            EXPECT_TRUE (std::isfinite (read (*value)));
    }
}

TEST (Processor, FreshInstancePassesSilenceAndQuietAudioAtRest)
{
    // Both macros at 0: the engine leaves the block exactly as it came.
    TavornProcessor processor;
    processor.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    // The second channel runs one radian ahead, so swapped or mixed channels would show.
    for (int i = 0; i < 128; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, std::sin (0.05f * (float) i + (float) ch));
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // Compared bit for bit, with no tolerance: even a multiplication that rounds would fail.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST (Processor, ABlockThatArrivesClearedStaysMarkedOnlyWhileItIsSilent)
{
    TavornProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 256);

    // clear() zeroes the samples and also sets a flag in the buffer, which taking a write pointer
    // drops again. The flag survives only if the processor leaves a silent block alone or marks it
    // anew.
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (buffer.hasBeenCleared()) << "at rest, a silent block stays marked silent";

    // Full Lift with Bloom (a fresh instance's style) rings on after its input stops.
    auto* lift = processor.parameters.getParameter ("lift");
    lift->setValueNotifyingHost (1.0f);
    // 20 blocks of 256 samples, about 107 ms, give the reverb something to ring on with.
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) (block * 256 + i) + (float) ch));
        processor.processBlock (buffer, midi);
    }

    buffer.clear();
    processor.processBlock (buffer, midi);
    // JUCE's buffer functions treat a flagged buffer as silent without looking at its samples, so
    // a flag left on here would make the tail vanish further on.
    EXPECT_FALSE (buffer.hasBeenCleared()) << "a block holding the tail is not marked silent";
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (Processor, BypassResetsOncePerStretchAndPassesAudioThrough)
{
    TavornProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    setParameter (processor, "mass", 1.0f);
    setParameter (processor, "lift", 1.0f);
    // Half a second of loud input builds up gain reduction. The check after it makes sure that
    // there is a reading whose fall can be measured.
    processBlocks (processor, 2, 480, 50, 0.9f);
    EXPECT_GT (read (processor.getMeters().gainReductionDb), 1.0f);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    const float gainReductionBefore = read (processor.getMeters().gainReductionDb);
    // Ten blocks of 480 samples are 0.1 s, the time used in the decay below.
    for (int b = 0; b < 10; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.3f, 480);
        processor.processBlockBypassed (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), 0.3f);
    }

    const auto& meters = processor.getMeters();
    // In bypass the output meter shows the dry signal, while the high-pass reading goes to 0.
    EXPECT_FLOAT_EQ (read (meters.outputPeak), 0.3f);
    EXPECT_EQ (read (meters.liftHighPassHz), 0.0f);
    // Gain reduction is not cut to 0 but falls on at 11 per second: over 0.1 s that is a factor of
    // e^-1.1, about 0.33.
    EXPECT_NEAR (read (meters.gainReductionDb), gainReductionBefore * std::exp (-11.0f * 0.1f), 1.0e-3f);

    // After the stretch the engine starts from cleared state: silence in gives silence out,
    // with no tail of the reverb from before the bypass.
    buffer.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 480), 0.0f);
}

TEST (Processor, MonoLayoutProcessesOneChannel)
{
    TavornProcessor processor;
    // The layout is changed before prepareToPlay, so that the engine is prepared for one channel.
    // The buffers played below have one channel too, and there is no second one to touch.
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    processor.prepareToPlay (44100.0, 256);
    setParameter (processor, "mass", 1.0f);
    setParameter (processor, "lift", 0.7f);
    processBlocks (processor, 1, 256, 20, 0.5f);
    EXPECT_TRUE (std::isfinite (read (processor.getMeters().outputPeak)));
    EXPECT_GT (read (processor.getMeters().outputPeak), 0.0f);
}
