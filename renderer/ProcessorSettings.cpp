/*
 * Moves values from a state file and the parsed options into the processor's parameters.
 * loadStateFile has to run before applySettings, since a state loaded later would replace the
 * settings; applyAutomation then writes the ramps' values as time advances. Single parameters pass
 * through setParameter, which converts from their own units.
 */
#include "ProcessorSettings.h"

#include "plugin/ParameterIds.h"

namespace vell::render
{
namespace
{
    void setParameter (TavornProcessor& processor, const char* id, float valueInOwnUnits)
    {
        auto* parameter = processor.parameters.getParameter (id);
        jassert (parameter != nullptr);
        // The host-side value is normalised, so a value in decibels or the like is mapped to 0..1
        // first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (valueInOwnUnits));
    }

    // As the editor's Lift style selector writes the three style parameters.
    void applyStyle (TavornProcessor& processor, LiftStyle style)
    {
        writeStyleSettings (style, [&processor] (StyleParameter parameter, int value)
        {
            setParameter (processor, specOf (parameterOf (parameter)).id.data(), (float) value);
        });
    }
} // namespace

std::optional<std::string> loadStateFile (TavornProcessor& processor, const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();

    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return "cannot read state '" + path + "'";

    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    // The root tag is compared before the processor is touched, so a foreign file leaves its state
    // as it was.
    if (xml == nullptr || ! xml->hasTagName (processor.parameters.state.getType()))
        return "'" + path + "' is not a saved TAVORN state";

    processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return std::nullopt;
}

void applySettings (TavornProcessor& processor, const RenderOptions& options)
{
    for (const auto& spec : parameterTable)
        if (const auto value = options[spec.parameter])
            setParameter (processor, spec.id.data(), *value);
    // Runs after the single parameters, so a style overrides any of its own parameters set above.
    if (options.style)
        applyStyle (processor, *options.style);
}

void applyAutomation (TavornProcessor& processor, const RenderOptions& options, double seconds)
{
    if (options.massRamp)
        setParameter (processor, ids::mass, options.massRamp->valueAt (seconds));
    if (options.liftRamp)
        setParameter (processor, ids::lift, options.liftRamp->valueAt (seconds));
}

} // namespace vell::render
