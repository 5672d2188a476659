// The saved state: the eight parameter values as XML in JUCE's binary container. Runs on the
// message thread; the value-tree state takes its own lock.

#include "engine/ParameterTable.h"
#include "ReadableStateText.h"
#include "TavornProcessor.h"

#include <charconv>
#include <cmath>

namespace vell
{
namespace
{
    void appendParameter (juce::ValueTree& state, const juce::String& id, double value)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }

    // Parameters added after the first release. A state written before one of them existed
    // has no child for it; giving it 0 makes an old project load as it sounded then, instead
    // of picking up this instance's current value (Bloom, for one, defaults to on).
    void bringForward (juce::ValueTree& state)
    {
        for (const auto& spec : parameterTable)
        {
            const auto id = juce::String (spec.id.data(), spec.id.size());
            if (spec.sinceVersion > firstRelease && ! state.getChildWithProperty ("id", id).isValid())
                appendParameter (state, id, 0.0);
        }
    }

    // A parameter value as a number. Text from a loaded state is read here rather than by the
    // framework, whose reader overflows an int on an exponent like "1e39500000238418579" in damaged
    // text; it is read the same way otherwise: the leading number, 0 when there is none.
    // A value that is NaN or infinite, or too large for a double (a hand-edited or damaged
    // project, or one a broken host automated in), would pass through the parameter unlimited
    // and reach the host and the display as is; like every other non-finite value entering the
    // plug-in, it becomes 0.
    double finiteNumberIn (const juce::var& value)
    {
        double number = 0.0;
        if (value.isString())
        {
            const auto text = value.toString().trimStart().toStdString();
            const auto start = text.data() + (text.starts_with ('+') ? 1 : 0);
            if (std::from_chars (start, text.data() + text.size(), number).ec != std::errc())
                number = 0.0;
        }
        else
        {
            number = (double) value;
        }
        return std::isfinite (number) ? number : 0.0;
    }

    // Both when a state is loaded and when one is written.
    void useFiniteNumbers (juce::ValueTree& state)
    {
        for (auto child : state)
            if (child.hasProperty ("value"))
                child.setProperty ("value", finiteNumberIn (child.getProperty ("value")), nullptr);
    }

    // XML with an attribute given twice (a damaged project) gives a tree with the property twice:
    // the parameter takes the first, the writer keeps the last, and the next save would no
    // longer say what the instance plays. The first one is kept, as the parameter reads it.
    juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& tree)
    {
        juce::ValueTree clean (tree.getType());
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (! clean.hasProperty (name))
                clean.setProperty (name, tree.getProperty (name), nullptr);
        }

        for (const auto& child : tree)
            clean.appendChild (withoutRepeatedProperties (child), nullptr);
        return clean;
    }

    // The XML text inside the framework's container (a magic number, the text's length, the
    // text), checked before the framework's reader sees it. Bytes that are no container pass:
    // the reader refuses those itself.
    bool containsReadableText (const void* data, int sizeInBytes)
    {
        constexpr juce::uint32 containerMagic = 0x21324356;
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != containerMagic)
            return true;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const auto available = std::min (sizeInBytes - 8, std::max (length, 0));
        return isReadableStateText ({ static_cast<const char*> (data) + 8, (size_t) available });
    }

    // A parameter the state does not mention at all keeps the value it has. Left alone, the
    // value-tree state would give it a child without a value, which it reads as the default.
    void keepUnmentionedParameters (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* parameter : parameters.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr || state.getChildWithProperty ("id", ranged->paramID).isValid())
                continue;

            appendParameter (state, ranged->paramID, ranged->convertFrom0to1 (ranged->getValue()));
        }
    }
} // namespace

void TavornProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    useFiniteNumbers (state);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void TavornProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! containsReadableText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto state = withoutRepeatedProperties (juce::ValueTree::fromXml (*xml));
    useFiniteNumbers (state);
    bringForward (state);
    keepUnmentionedParameters (state, parameters);
    parameters.replaceState (state);
}

} // namespace vell
