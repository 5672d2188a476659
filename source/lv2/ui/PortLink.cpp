/*
 * Passes values between the host's port numbers and the model's parameters through one table of
 * links, filled in the constructor. An incoming float is tried as a meter reading first, then
 * looked up by port and set on its parameter. Setting it calls straight back into
 * parameterValueChanged, where takingHostValue stops the echo; a change from elsewhere goes on
 * from there to the host.
 */
#include "PortLink.h"

#include "engine/ParameterGrid.h"
#include "lv2/Lv2Ports.h"

namespace vell::lv2
{

PortLink::PortLink (TavornProcessor& model_, Host host_)
    : model (model_), host (host_)
{
    for (const auto& spec : parameterTable)
    {
        auto* parameter = model.parameters.getParameter (juce::String (spec.id.data(), spec.id.size()));
        jassert (parameter != nullptr);
        // The destructor and both lookups use every slot without a null check, so the table must
        // hold a spec for each parameter.
        links[(std::size_t) spec.parameter] = { parameter, &spec, portOf (spec.parameter) };
        parameter->addListener (this);
    }
}

PortLink::~PortLink()
{
    for (const auto& link : links)
        link.parameter->removeListener (this);
}

void PortLink::portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer)
{
    // Only plain control values are subscribed; anything else is not ours to read.
    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    const float value = *static_cast<const float*> (buffer);
    // Tested before both paths, so that no NaN or infinity reaches a meter or a parameter.
    if (! std::isfinite (value))
        return;

    if (showMeter (port, value))
        return;

    if (const auto* link = linkForPort (port))
    {
        // The host already holds this value: the parameter follows it without writing it back.
        const juce::ScopedValueSetter<bool> fromHost (takingHostValue, true);
        // Ports carry the parameter's own units, the framework takes 0 to 1: on a linear range of
        // 0 to 10, 2.5 becomes 0.25.
        link->parameter->setValueNotifyingHost (link->parameter->convertTo0to1 (value));
    }
}

bool PortLink::showMeter (std::uint32_t port, float value) noexcept
{
    const std::pair<Port, float*> readings[] {
        { Port::gainReduction, &meters.gainReductionDb },
        { Port::liftHighPass, &meters.liftHighPassHz },
        { Port::ambienceLevel, &meters.ambienceLevel },
        { Port::inputPeak, &meters.inputPeak },
        { Port::outputPeak, &meters.outputPeak },
    };
    for (const auto& [meterPort, reading] : readings)
        if (indexOf (meterPort) == port)
        {
            *reading = value;
            // One event changes one reading; the others are published again with their last
            // values.
            model.publishMeters (meters);
            return true;
        }
    return false;
}

void PortLink::parameterValueChanged (int parameterIndex, float normalisedValue)
{
    if (takingHostValue)
        return;

    if (const auto* link = linkForParameter (parameterIndex))
    {
        // The host gets the address of a local, valid only during the call.
        const float value = decimalGridPoint (*link->spec, link->parameter->convertFrom0to1 (normalisedValue));
        host.write (host.controller, link->port, sizeof (float), 0, &value);
    }
}

void PortLink::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (host.touch == nullptr || host.touch->touch == nullptr)
        return;

    if (const auto* link = linkForParameter (parameterIndex))
        host.touch->touch (host.touch->handle, link->port, gestureIsStarting);
}

const PortLink::Link* PortLink::linkForParameter (int parameterIndex) const noexcept
{
    for (const auto& link : links)
        if (link.parameter->getParameterIndex() == parameterIndex)
            return &link;
    return nullptr;
}

const PortLink::Link* PortLink::linkForPort (std::uint32_t port) const noexcept
{
    for (const auto& link : links)
        if (link.port == port)
            return &link;
    // A port of neither kind ends here, and portEvent drops its value.
    return nullptr;
}

} // namespace vell::lv2
