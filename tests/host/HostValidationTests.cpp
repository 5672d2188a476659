// The built VST3 under the treatment a long studio session gives it: many instances, every
// sample rate and block size a host uses, automation of everything on every block over noise,
// silence, clicks and garbage, bypass mid-stream, state moved between instances, and the
// window opened and closed while audio runs.
#include "HostTestMaterial.h"
#include "HostedBlockRunner.h"
#include "HostedPlugin.h"
#include "RealTimeAudit.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vell::testing
{
namespace
{

class HostValidation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (host.foundPlugin()) << "no plug-in in " << host.bundle().getFullPathName();
    }

    std::unique_ptr<juce::AudioPluginInstance> open (double sampleRate, int blockSize, int numChannels = 2)
    {
        auto instance = host.open (sampleRate, blockSize, numChannels);
        EXPECT_NE (instance, nullptr);
        return instance;
    }

    Vst3Host host;
};

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

// Small-signal gain of full Mass: 1 + 1.302 m^2 for quiet material well below the presence
// corner, whatever the rate, so it shows that every rate-dependent value was prepared.
float fullMassGainOnAQuietSine (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    HostedParameters parameters (instance);
    for (auto* parameter : parameters.plugin)
        parameter->setValue (parameter->getDefaultValue());
    parameters.named ("Mass").setValue (1.0f);

    juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    const auto total = (int) (0.15 * sampleRate);
    const auto measureFrom = total / 2;
    float inPeak = 0.0f, outPeak = 0.0f;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto x = 0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (start + i) / sampleRate);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, x);
            if (start + i >= measureFrom)
                inPeak = std::max (inPeak, std::abs (x));
        }
        instance.processBlock (buffer, midi);
        for (int i = std::max (0, measureFrom - start); i < n; ++i)
            outPeak = std::max (outPeak, std::abs (buffer.getSample (0, i)));
    }
    return outPeak / inPeak;
}

TEST_F (HostValidation, ManyInstancesComeAndGoWithoutDisturbingEachOther)
{
    juce::Random random (11);

    // One after another, as a host scanning or a user trying presets does.
    for (int i = 0; i < 12; ++i)
    {
        auto instance = open (48000.0, 256, i % 2 == 0 ? 2 : 1);
        ASSERT_NE (instance, nullptr);
        HostedParameters parameters (*instance);
        ASSERT_TRUE (parameters.complete());
        BlockRunner runner (*instance, instance->getTotalNumOutputChannels(), 256);
        for (int block = 0; block < 4; ++block)
        {
            automateEverything (parameters, random);
            runner.run (Material::noise, 256, random);
        }
        EXPECT_EQ (runner.madeNonFinite, 0);
        EXPECT_LE (runner.peak, outputBound);
        instance->releaseResources();
    }

    // Six alive at once. Two of them get the same settings and the same input while the others
    // are driven differently in between: they must stay identical, sample for sample.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < 6; ++i)
    {
        instances.push_back (open (44100.0, 128, 2));
        ASSERT_NE (instances.back(), nullptr);
    }

    juce::AudioBuffer<float> twinA (2, 128), twinB (2, 128), other (2, 128);
    juce::MidiBuffer midi;
    HostedParameters first (*instances[0]), second (*instances[3]);

    for (int block = 0; block < 200; ++block)
    {
        juce::Random settings (block);
        automateEverything (first, settings);
        juce::Random sameSettings (block);
        automateEverything (second, sameSettings);

        fillBlock (twinA, Material::noise, random);
        twinB.makeCopyOf (twinA);

        instances[0]->processBlock (twinA, midi);
        for (int i : { 1, 2, 4, 5 })
        {
            HostedParameters theirs (*instances[(size_t) i]);
            automateEverything (theirs, random);
            fillBlock (other, allMaterials[block % 4], random);
            instances[(size_t) i]->processBlock (other, midi);
        }
        instances[3]->processBlock (twinB, midi);

        ASSERT_TRUE (identicalBits (twinA, twinB, 2)) << "block " << block;
    }

    // Closed in an order unlike the opening order.
    for (int i : { 2, 5, 0, 3, 1, 4 })
        instances[(size_t) i].reset();
}

TEST_F (HostValidation, EverySampleRateAndBlockSizeWithChangesBetweenPreparations)
{
    auto instance = open (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    HostedParameters parameters (*instance);
    juce::Random random (23);

    // Rate and maximum block size change between preparations, in both directions.
    const struct
    {
        double sampleRate;
        int maximumBlockSize;
    } preparations[] = {
        { 22050.0, 1 }, { 192000.0, 4096 }, { 44100.0, 64 }, { 176400.0, 1 }, { 48000.0, 4096 },
        { 88200.0, 333 }, { 96000.0, 2048 }, { 22050.0, 4096 }, { 192000.0, 17 },
    };

    for (const auto& [sampleRate, maximumBlockSize] : preparations)
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks up to " + juce::String (maximumBlockSize));
        instance->releaseResources();
        instance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        instance->prepareToPlay (sampleRate, maximumBlockSize);

        EXPECT_NEAR (fullMassGainOnAQuietSine (*instance, sampleRate, maximumBlockSize), 2.302f, 0.05f);

        // Then a stretch of random blocks, each no longer than the host promised.
        BlockRunner runner (*instance, 2, maximumBlockSize);
        const auto total = (int) (0.1 * sampleRate);
        for (int done = 0, block = 0; done < total; ++block)
        {
            const int n = block % 3 == 0 ? maximumBlockSize : 1 + random.nextInt (maximumBlockSize);
            automateEverything (parameters, random);
            runner.run (allMaterials[block % 4], n, random);
            done += n;
        }
        EXPECT_EQ (runner.madeNonFinite, 0);
        EXPECT_LE (runner.peak, outputBound);
    }
}

// Every parameter gets a new value on every block while the material changes under it, the
// host bypasses now through its bypass call and now through the Bypass parameter, and every
// block is checked: finite and bounded when processed, untouched when bypassed, and nothing
// on the host's audio thread reaching the heap.
TEST_F (HostValidation, RandomAutomationOfEverythingOnEveryBlock)
{
    for (const int numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels == 2 ? "stereo" : "mono");
        auto instance = open (48000.0, 1024, numChannels);
        ASSERT_NE (instance, nullptr);
        HostedParameters parameters (*instance);
        ASSERT_TRUE (parameters.complete());

        juce::Random random (numChannels * 101);
        BlockRunner runner (*instance, numChannels, 1024);
        int bypassedBlocks = 0, processedBlocks = 0;

        const auto total = 48000 * 20;
        for (int done = 0, block = 0; done < total; ++block)
        {
            const int n = std::min (1 + random.nextInt (1024), total - done);
            automateEverything (parameters, random);

            // Stretches of bypass every so often, through either of the host's two ways.
            const int phase = (block / 40) % 6;
            const bool bypassCall = phase == 2;
            const bool bypassParameter = phase == 4;
            parameters.bypass->setValue (bypassParameter ? 1.0f : 0.0f);

            runner.run (allMaterials[random.nextInt (4)], n, random, bypassCall);

            if (bypassCall || bypassParameter)
            {
                ++bypassedBlocks;
                ASSERT_TRUE (identicalBits (runner.buffer, runner.input, numChannels)) << "block " << block;
            }
            else
            {
                ++processedBlocks;
            }
            done += n;
        }

        EXPECT_GT (bypassedBlocks, 100);
        EXPECT_GT (processedBlocks, 1000);
        // Bypassed blocks pass non-finite input through as the host gave it; only processed ones count.
        EXPECT_LE (runner.peak, outputBound);
        EXPECT_EQ (runner.madeNonFinite, 0);
        if (RealTimeAudit::available())
        {
            EXPECT_TRUE (host.watchesProcessorCode());
            EXPECT_EQ (runner.allocations, 0);
            EXPECT_EQ (runner.locks, 0);
        }
    }
}

// A broken host or automation lane can send values no parameter has: NaN, infinities, values
// outside 0..1. The plug-in must play on as if they were the nearest sane value, and what it
// then saves must be a state a fresh instance can load.
TEST_F (HostValidation, ValuesNoParameterHasFromABrokenHost)
{
    auto instance = open (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    HostedParameters parameters (*instance);
    BlockRunner runner (*instance, 2, 512);
    juce::Random random (13);

    const float rogue[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.5f, 1.5f, 1.0e30f };
    for (int block = 0; block < 400; ++block)
    {
        for (auto* parameter : parameters.plugin)
            parameter->setValue (random.nextInt (3) == 0 ? rogue[random.nextInt (6)] : randomAutomationValue (random, *parameter));
        runner.run (allMaterials[block % 4], 512, random);
    }
    for (auto* parameter : parameters.plugin)
        parameter->setValue (rogue[0]);
    runner.run (Material::noise, 512, random);
    EXPECT_EQ (runner.madeNonFinite, 0);
    EXPECT_LE (runner.peak, outputBound);

    // A host showing such a value gets the text of the value the sound uses: non-finite counts
    // as 0 in the parameter's own units.
    const char* textsOfZero[] = { "0%", "0%", "Center", "0.0 dB" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (parameters.plugin[(size_t) i]->getText (rogue[0], 1024), textsOfZero[i]) << HostedParameters::names[i];

    // Whatever it kept, a fresh instance loads it as values a parameter can have.
    const auto saved = stateOf (*instance);
    auto fresh = open (48000.0, 512);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    for (auto* parameter : HostedParameters (*fresh).plugin)
    {
        const auto value = parameter->getValue();
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << parameter->getName (100) << ": " << value;
        EXPECT_TRUE (parameter->getCurrentValueAsText().isNotEmpty());
    }
}

TEST_F (HostValidation, NoTailFromBeforeABypassIsHeardAfterIt)
{
    for (const bool throughParameter : { false, true })
    {
        SCOPED_TRACE (throughParameter ? "Bypass parameter" : "bypass call");
        auto instance = open (48000.0, 480);
        ASSERT_NE (instance, nullptr);
        HostedParameters parameters (*instance);
        parameters.named ("Lift").setValue (1.0f); // Bloom is on in a fresh instance

        juce::Random random (5);
        BlockRunner runner (*instance, 2, 480);
        for (int block = 0; block < 50; ++block)
            runner.run (Material::noise, 480, random);

        for (int block = 0; block < 3; ++block)
        {
            parameters.bypass->setValue (throughParameter ? 1.0f : 0.0f);
            runner.run (Material::noise, 480, random, ! throughParameter);
        }
        parameters.bypass->setValue (0.0f);

        float tail = 0.0f;
        for (int block = 0; block < 100; ++block)
        {
            runner.run (Material::silence, 480, random);
            tail = std::max (tail, runner.buffer.getMagnitude (0, 480));
        }
        EXPECT_EQ (tail, 0.0f);
    }

    // Without the bypass the same silence still carries the bloom's tail.
    auto instance = open (48000.0, 480);
    ASSERT_NE (instance, nullptr);
    HostedParameters (*instance).named ("Lift").setValue (1.0f);
    juce::Random random (5);
    BlockRunner runner (*instance, 2, 480);
    for (int block = 0; block < 53; ++block)
        runner.run (Material::noise, 480, random);
    runner.run (Material::silence, 480, random);
    EXPECT_GT (runner.buffer.getMagnitude (0, 480), 0.01f);
}

// Whether a loaded value is one the plug-in may keep for what the host sent: floats within
// half their interval, choices and switches on the nearest item, or on either neighbour when
// the host sent exactly the point halfway between two.
bool keptAs (const juce::AudioProcessorParameter& parameter, float sent, float loaded, float halfInterval)
{
    const int steps = parameter.getNumSteps();
    if (! parameter.isDiscrete() || steps < 2)
        return std::abs (loaded - sent) <= halfInterval + 1.0e-6f;

    const auto position = sent * (float) (steps - 1);
    const auto item = loaded * (float) (steps - 1);
    if (std::abs (position - std::floor (position) - 0.5f) < 1.0e-4f)
        return item == std::floor (position) || item == std::ceil (position);
    return item == std::round (position);
}

TEST_F (HostValidation, StateMovesIntoAnotherInstanceAtEveryStep)
{
    auto source = open (48000.0, 256);
    auto copy = open (48000.0, 256);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (copy, nullptr);
    HostedParameters sourceParameters (*source), copyParameters (*copy);

    // Half the interval of each float, normalised: Mass and Lift 0.001 of 1, Tone 0.01 of 2,
    // Drive 0.1 dB of 36.
    const float tolerance[] = { 0.0005f, 0.0005f, 0.0025f, 0.0014f, 0.0f, 0.0f, 0.0f, 0.0f };

    juce::Random random (31);
    BlockRunner sourceRunner (*source, 2, 256), copyRunner (*copy, 2, 256);

    for (int step = 0; step < 300; ++step)
    {
        automateEverything (sourceParameters, random);
        sourceRunner.run (allMaterials[step % 4], 256, random);

        const auto saved = stateOf (*source);
        copy->setStateInformation (saved.getData(), (int) saved.getSize());

        ASSERT_EQ (stateOf (*copy), saved) << "step " << step;
        for (int i = 0; i < HostedParameters::numPluginParameters; ++i)
        {
            const auto& parameter = *sourceParameters.plugin[(size_t) i];
            const auto loaded = copyParameters.plugin[(size_t) i]->getValue();
            ASSERT_TRUE (keptAs (parameter, parameter.getValue(), loaded, tolerance[i]))
                << HostedParameters::names[i] << ", step " << step << ": sent " << parameter.getValue() << ", loaded " << loaded;
        }

        // The copy plays on with what it loaded.
        copyRunner.run (allMaterials[(step + 1) % 4], 256, random);
    }

    EXPECT_EQ (sourceRunner.madeNonFinite + copyRunner.madeNonFinite, 0);
    EXPECT_LE (std::max (sourceRunner.peak, copyRunner.peak), outputBound);
}

// The host's window on the plug-in's editor, opened and closed over and over while another
// thread keeps processing and automating. The audio thread must never notice.
TEST_F (HostValidation, EditorOpensAndClosesWhileAnotherThreadProcesses)
{
    if (! useTestDisplay())
        GTEST_SKIP() << "needs a display (the suite runs under xvfb-run)";

    auto instance = open (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    HostedParameters parameters (*instance);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, madeNonFinite { 0 };
    std::atomic<std::int64_t> allocations { 0 }, locks { 0 };
    std::atomic<float> peak { 0.0f };

    std::thread audio ([&]
    {
        juce::Random random (17);
        BlockRunner runner (*instance, 2, 256);
        while (running.load())
        {
            automateEverything (parameters, random);
            runner.run (allMaterials[random.nextInt (4)], 256, random);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
        madeNonFinite = runner.madeNonFinite;
        allocations = runner.allocations;
        locks = runner.locks;
        peak = runner.peak;
    });

    for (int round = 0; round < 15; ++round)
    {
        const int blocksBefore = blocks.load();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_GT (blocks.load(), blocksBefore) << "the audio thread stalled in round " << round;
    }

    running = false;
    audio.join();

    EXPECT_EQ (madeNonFinite.load(), 0);
    EXPECT_LE (peak.load(), outputBound);
    if (RealTimeAudit::available())
    {
        EXPECT_TRUE (host.watchesProcessorCode());
        EXPECT_EQ (allocations.load(), 0);
        EXPECT_EQ (locks.load(), 0);
    }
}

} // namespace
} // namespace vell::testing
