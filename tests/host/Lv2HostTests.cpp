// The built LV2 bundle as a Linux host sees it: found through its manifest by JUCE's LV2 hosting
// (lilv underneath), opened from its URI, automated on every block at several rates and block
// sizes, and its state carried into a second instance through the LV2 state interface.
#include "HostTestMaterial.h"
#include "HostedBlockRunner.h"
#include "HostedPlugin.h"
#include "RealTimeAudit.h"

#include <gtest/gtest.h>

namespace vell::testing
{
namespace
{

// TAVORN_LV2_BINARY is the shared object inside the bundle: .../LV2/Name.lv2/Name.so
juce::File lv2Bundle()
{
    return juce::File (TAVORN_LV2_BINARY).getParentDirectory();
}

class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the folder holding the freshly built bundle is searched, so an installed copy in
        // ~/.lv2 cannot stand in for it.
        const auto uris = format.searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()),
                                                        true, false);
        ASSERT_TRUE (uris.contains (TAVORN_LV2_URI)) << "no " << TAVORN_LV2_URI << " in " << lv2Bundle().getFullPathName();

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, TAVORN_LV2_URI);
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> open (double sampleRate, int maximumBlockSize)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, maximumBlockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
        {
            instance->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
            instance->prepareToPlay (sampleRate, maximumBlockSize);

            const auto blockCode = processorBlockCode (TAVORN_LV2_BINARY);
            RealTimeAudit::watchCode (blockCode.data(), (int) blockCode.size());
            watchingProcessor = ! blockCode.empty();
        }
        return instance;
    }

    juce::LV2PluginFormat format;
    juce::PluginDescription description;
    bool watchingProcessor = false;
};

TEST_F (Lv2Host, TheManifestDescribesTheEffectWithItsParameters)
{
    EXPECT_EQ (description.name, "Vellurant TAVORN");
    EXPECT_EQ (description.fileOrIdentifier, TAVORN_LV2_URI);
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    auto instance = open (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (HostedParameters (*instance).hasEveryPluginParameter());
}

// Every parameter moves on every block over noise, silence, clicks and garbage, at rates and
// block sizes a host uses; every processed block must come back finite and bounded, and the
// processor's block function must stay off the heap and free of locks inside the LV2 wrapper too.
TEST_F (Lv2Host, AutomationOnEveryBlockAtSeveralRatesStaysFiniteAndBounded)
{
    const struct
    {
        double sampleRate;
        int maximumBlockSize;
    } runs[] = { { 44100.0, 256 }, { 96000.0, 4096 }, { 22050.0, 1 }, { 192000.0, 333 } };

    juce::Random random (41);
    for (const auto& [sampleRate, maximumBlockSize] : runs)
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks up to " + juce::String (maximumBlockSize));
        auto instance = open (sampleRate, maximumBlockSize);
        ASSERT_NE (instance, nullptr);
        HostedParameters parameters (*instance);
        ASSERT_TRUE (parameters.hasEveryPluginParameter());

        BlockRunner runner (*instance, 2, maximumBlockSize);
        const auto total = (int) (2.0 * sampleRate);
        for (int done = 0, block = 0; done < total; ++block)
        {
            const int n = block % 3 == 0 ? maximumBlockSize : 1 + random.nextInt (maximumBlockSize);
            automateEverything (parameters, random);
            runner.run (allMaterials[random.nextInt (4)], n, random);
            done += n;
        }

        EXPECT_EQ (runner.madeNonFinite, 0);
        EXPECT_LE (runner.peak, outputBound);
        EXPECT_GT (runner.peak, 0.0f);
        if (RealTimeAudit::available())
        {
            EXPECT_TRUE (watchingProcessor);
            EXPECT_EQ (runner.allocations, 0);
            EXPECT_EQ (runner.locks, 0);
        }
    }
}

// Settings saved by one instance and restored into a fresh one through the LV2 state interface
// must save the same state again and, from then on, give the same sound sample for sample.
TEST_F (Lv2Host, StateMovesIntoAFreshInstance)
{
    constexpr int blockSize = 512;
    auto source = open (48000.0, blockSize);
    ASSERT_NE (source, nullptr);
    HostedParameters sourceParameters (*source);
    ASSERT_TRUE (sourceParameters.hasEveryPluginParameter());

    juce::Random random (5);
    juce::AudioBuffer<float> scratch (2, blockSize);
    juce::MidiBuffer midi;

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        automateEverything (sourceParameters, random);
        fillBlock (scratch, Material::noise, random);
        source->processBlock (scratch, midi); // the wrapper hands parameter changes over while processing

        juce::MemoryBlock state;
        source->getStateInformation (state);
        ASSERT_GT (state.getSize(), 0u);

        auto restored = open (48000.0, blockSize);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), (int) state.getSize());

        // The host's own copy of a choice or switch holds whatever it sent; the state is what the
        // plug-in made of it, so the saved states are compared.
        juce::MemoryBlock restoredState;
        restored->getStateInformation (restoredState);
        EXPECT_EQ (restoredState, state);

        // Both start from silence (the LV2 hosting starts a plug-in afresh, with its state, when
        // it is prepared), then hear the same material.
        source->releaseResources();
        source->prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        for (int block = 0; block < 40; ++block)
        {
            fillBlock (a, Material::noise, random);
            b.makeCopyOf (a);
            source->processBlock (a, midi);
            restored->processBlock (b, midi);
            ASSERT_TRUE (identicalBits (a, b, 2)) << "block " << block;
        }
    }
}

} // namespace
} // namespace vell::testing
