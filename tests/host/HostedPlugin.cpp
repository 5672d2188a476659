/*
 * Loads the built VST3 through JUCE's hosting and readies it for the host tests. The constructor
 * scans the bundle once and keeps its description, from which open() creates instances, sets their
 * layout, prepares them and points the real-time audit at the block code. HostedParameters then
 * maps an instance's parameters to fixed slots by name, holding raw pointers that are valid only
 * while that instance lives.
 */
#include "HostedPlugin.h"

#include "CodeSymbols.h"
#include "RealTimeAudit.h"


#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vell::testing
{

Vst3Host::Vst3Host()
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (bundle().isDirectory())
        format.findAllTypesForFile (found, bundle().getFullPathName());

    // Zero or several results leave description null, which makes foundPlugin() false and open()
    // return nullptr.
    if (found.size() == 1)
        description = std::make_unique<juce::PluginDescription> (*found[0]);
}

// TAVORN_VST3_BINARY is the shared object inside the bundle: Name.vst3/Contents/<arch>/Name.so
juce::File Vst3Host::bundle() const
{
    // The three steps up go from Name.so to <arch>, then Contents, then Name.vst3.
    return juce::File (TAVORN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> Vst3Host::open (double sampleRate, int maximumBlockSize, int numChannels)
{
    if (description == nullptr)
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, maximumBlockSize, error);
    if (instance == nullptr || ! useChannels (*instance, numChannels, sampleRate, maximumBlockSize))
        return nullptr;

    // The module is loaded now, perhaps at another address than for the last instance.
    const auto blockCode = processorBlockCode (TAVORN_VST3_BINARY);
    // The watched ranges are static state of the audit, so each successful open() replaces those
    // set before.
    RealTimeAudit::watchCode (blockCode.data(), (int) blockCode.size());
    watchingProcessor = ! blockCode.empty();
    return instance;
}

std::vector<RealTimeAudit::CodeRange> processorBlockCode (const char* moduleBinary)
{
    // Mangled names stop before the parameter types; the length prefixes 12 and 20 keep
    // processBlock and processBlockBypassed apart.
    return functionsIn (moduleBinary, { "_ZN4vell15TavornProcessor12processBlockE",
                                        "_ZN4vell15TavornProcessor20processBlockBypassedE" });
}

bool useChannels (juce::AudioPluginInstance& instance, int numChannels, double sampleRate, int maximumBlockSize)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    instance.releaseResources();
    // A refused layout returns early and leaves the instance released, not prepared.
    if (! instance.setBusesLayout (layout))
        return false;

    instance.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance.prepareToPlay (sampleRate, maximumBlockSize);
    return instance.getTotalNumInputChannels() == numChannels && instance.getTotalNumOutputChannels() == numChannels;
}

HostedParameters::HostedParameters (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
    {
        const auto name = parameter->getName (100);
        // Names outside the table are ignored, a missing one leaves its slot null, and with
        // duplicates the last match wins.
        for (int i = 0; i < numPluginParameters; ++i)
            if (name == names[i])
                plugin[(size_t) i] = parameter;
    }
    bypass = instance.getBypassParameter();
}

bool HostedParameters::hasEveryPluginParameter() const noexcept
{
    return std::all_of (plugin.begin(), plugin.end(), [] (auto* parameter) { return parameter != nullptr; });
}

bool HostedParameters::complete() const noexcept
{
    return hasEveryPluginParameter() && bypass != nullptr;
}

juce::AudioProcessorParameter& HostedParameters::named (const char* name) const
{
    for (int i = 0; i < numPluginParameters; ++i)
        if (std::strcmp (names[i], name) == 0 && plugin[(size_t) i] != nullptr)
            return *plugin[(size_t) i];
    // Reached for an unknown name and also for a known one whose slot is null.
    throw std::runtime_error (std::string ("no hosted parameter ") + name);
}

} // namespace vell::testing
