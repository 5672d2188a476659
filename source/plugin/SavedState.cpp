// The saved state: the eight parameter values as XML in JUCE's binary container. Runs on the
// message thread; the value-tree state takes its own lock.

#include "ParameterIds.h"
#include "TavornProcessor.h"

namespace vell
{
namespace
{
    // Parameters added after the first release. A state written before one of them existed
    // has no child for it; giving it 0 makes an old project load as it sounded then, instead
    // of picking up this instance's current value (Bloom, for one, defaults to on).
    constexpr const char* laterParameters[] = { ids::massTone, ids::massDrive, ids::liftProfile,
                                                ids::liftAscend, ids::massVoicing, ids::liftBloom };

    void bringForward (juce::ValueTree& state)
    {
        for (const char* id : laterParameters)
        {
            if (state.getChildWithProperty ("id", juce::String (id)).isValid())
                continue;

            juce::ValueTree child ("PARAM");
            child.setProperty ("id", juce::String (id), nullptr);
            child.setProperty ("value", 0.0, nullptr);
            state.appendChild (child, nullptr);
        }
    }
} // namespace

void TavornProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destination);
}

void TavornProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    bringForward (state);
    parameters.replaceState (state);
}

} // namespace vell
