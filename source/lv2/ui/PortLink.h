#pragma once

#include "plugin/MeterBallistics.h"
#include "plugin/TavornProcessor.h"

#include <lv2/ui/ui.h>

#include <array>
#include <cstdint>

namespace vell::lv2
{

// Ties the editor's model to the plug-in's ports, which the host relays both ways. A parameter
// the user changes is written to its port once per change, in the parameter's own units (float
// protocol) as the decimal of its grid point (8.8, which the host shows and saves as such, not
// the 8.8000011 the float steps add up to; both play the same), its gesture announced through
// the host's touch feature when it offers one. A value the host sends for a parameter port
// moves the parameter (and so the editor) without being written back; values for the meter
// ports become the model's meters, which the editor polls.
// Message thread only.
class PortLink : private juce::AudioProcessorParameter::Listener
{
public:
    struct Host
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Touch* touch = nullptr; // optional
    };

    PortLink (TavornProcessor& model, Host host);
    ~PortLink() override;

    void portEvent (std::uint32_t port, std::uint32_t bufferSize, std::uint32_t format, const void* buffer);

private:
    struct Link
    {
        juce::RangedAudioParameter* parameter = nullptr;
        const ParameterSpec* spec = nullptr;
        std::uint32_t port = 0;
    };

    void parameterValueChanged (int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    const Link* linkForParameter (int parameterIndex) const noexcept;
    const Link* linkForPort (std::uint32_t port) const noexcept;
    bool showMeter (std::uint32_t port, float value) noexcept;

    TavornProcessor& model;
    const Host host;
    std::array<Link, numParameters> links {};
    MeterReadings meters;
    bool takingHostValue = false;

    JUCE_DECLARE_NON_COPYABLE (PortLink)
};

} // namespace vell::lv2
