#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "RealTimeAudit.h"

#include <array>
#include <memory>
#include <vector>

namespace vell::testing
{

// The built plug-in, loaded the way a DAW loads it: JUCE's VST3 hosting scans the bundle and
// creates instances from what it found. Message thread only, like a host's plug-in manager.
class Vst3Host
{
public:
    Vst3Host();

    // False when the bundle is missing or does not describe exactly one plug-in.
    bool foundPlugin() const noexcept { return description != nullptr; }
    const juce::PluginDescription& plugin() const { return *description; }
    juce::File bundle() const;

    // A new instance with the given channel layout (1 or 2 channels in and out), prepared. The
    // real-time audit watches the processor's block functions in it from then on.
    std::unique_ptr<juce::AudioPluginInstance> open (double sampleRate, int maximumBlockSize, int numChannels = 2);

    // Whether the audit found the processor's block functions in the module of the last instance.
    bool watchesProcessorCode() const noexcept { return watchingProcessor; }

private:
    juce::VST3PluginFormat format;
    bool watchingProcessor = false;
    std::unique_ptr<juce::PluginDescription> description;
};

// Where TavornProcessor::processBlock and processBlockBypassed sit in a loaded plug-in module,
// read from its symbol table (the module exports neither), for the audit to single them out;
// empty when the module is not loaded or has no symbols.
std::vector<RealTimeAudit::CodeRange> processorBlockCode (const char* moduleBinary);

// Changes the instance's layout to mono or stereo on both sides; a host only does this while
// the plug-in is released, so the instance is prepared again afterwards.
bool useChannels (juce::AudioPluginInstance& instance, int numChannels, double sampleRate, int maximumBlockSize);

// The nine parameters a host sees: the plug-in's eight in their published order, then the
// wrapper's Bypass.
struct HostedParameters
{
    static constexpr int numPluginParameters = 8;
    static constexpr const char* names[numPluginParameters] = {
        "Mass", "Lift", "Mass Tone", "Mass Drive", "Lift Profile", "Lift Ascend", "Mass Voicing", "Lift Bloom"
    };

    explicit HostedParameters (juce::AudioPluginInstance& instance);

    bool hasEveryPluginParameter() const noexcept;
    bool complete() const noexcept; // and the VST3 wrapper's Bypass
    juce::AudioProcessorParameter& named (const char* name) const;

    std::array<juce::AudioProcessorParameter*, numPluginParameters> plugin {};
    juce::AudioProcessorParameter* bypass = nullptr;
};

} // namespace vell::testing
