#pragma once

#include "HostObjects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vell::host
{

// One instance of the plug-in as a host holds it: the audio component with its processor, the
// edit controller, the two connected to each other, both initialised with the host's context.
// Everything runs on the calling thread, which is the host's UI and audio thread at once.
// Throws std::runtime_error when the factory cannot make the two parts.
class PluginInstance
{
public:
    PluginInstance (Steinberg::IPluginFactory& factory, HostApplication& host);
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    Steinberg::Vst::IComponent& component() const noexcept { return *componentPart; }
    Steinberg::Vst::IAudioProcessor& processor() const noexcept { return *processorPart; }
    Steinberg::Vst::IEditController& controller() const noexcept { return *controllerPart; }

    // Bus arrangement (the same on both sides), processing setup, activation, processing on.
    bool start (double sampleRate, int maximumBlockSize, Steinberg::Vst::SpeakerArrangement arrangement,
                Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    void stop();

    // One block of 32-bit float audio, input and output in separate buffers.
    bool process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples,
                  Steinberg::Vst::IParameterChanges* changes = nullptr);

    // The component's state, and loading one the way hosts do: into the component, then the
    // same bytes into the controller.
    std::vector<std::uint8_t> saveState();
    bool loadState (const std::vector<std::uint8_t>& bytes);

    // The ID of the parameter with this title, as the controller publishes it.
    std::optional<Steinberg::Vst::ParamID> parameterId (const std::string& title);

private:
    Steinberg::Vst::IComponent* componentPart = nullptr;
    Steinberg::Vst::IAudioProcessor* processorPart = nullptr;
    Steinberg::Vst::IEditController* controllerPart = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
    bool started = false;
};

} // namespace vell::host
