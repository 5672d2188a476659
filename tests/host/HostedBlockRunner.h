#pragma once

// Driving a hosted instance block by block the way a host does, with every block
// checked.

#include "HostTestMaterial.h"
#include "HostedPlugin.h"
#include "RealTimeAudit.h"

#include <algorithm>
#include <cstdint>

namespace vell::testing
{

inline void automateEverything (const HostedParameters& parameters, juce::Random& random)
{
    for (auto* parameter : parameters.plugin)
        parameter->setValue (randomAutomationValue (random, *parameter));
}

// Feeds one block of the material and checks what comes back. The audit counts what happens
// inside the processor's block functions: the host's and the wrapper's own work around them
// is the framework's.
struct BlockRunner
{
    juce::AudioPluginInstance& instance;
    int numChannels;
    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> input;
    juce::MidiBuffer midi;
    float peak = 0.0f;
    int madeNonFinite = 0;
    std::int64_t allocations = 0;
    std::int64_t locks = 0;

    BlockRunner (juce::AudioPluginInstance& instanceToRun, int channels, int maximumBlockSize)
        : instance (instanceToRun), numChannels (channels), buffer (channels, maximumBlockSize), input (channels, maximumBlockSize)
    {
    }

    void run (Material material, int numSamples, juce::Random& random, bool bypassed = false)
    {
        buffer.setSize (numChannels, numSamples, false, false, true);
        input.setSize (numChannels, numSamples, false, false, true);
        fillBlock (input, material, random);
        buffer.makeCopyOf (input, true);

        {
            const RealTimeAudit audit;
            if (bypassed)
                instance.processBlockBypassed (buffer, midi);
            else
                instance.processBlock (buffer, midi);
            allocations += audit.watchedAllocations();
            locks += audit.watchedLocks();
        }

        const auto check = checkBlock (buffer, input, numChannels);
        peak = std::max (peak, check.peak);
        madeNonFinite += check.madeNonFinite;
    }
};

} // namespace vell::testing
