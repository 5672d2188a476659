/*
 * Holds a plug-in's audio component and edit controller and drives them as a VST3 host does. The
 * constructor creates and initialises both, connects them and passes the component's state to the
 * controller. start must succeed before process is called, and stop ends the run; the destructor
 * then takes everything apart. Audio and parameter changes go to the processor, while titles, IDs
 * and displayed values come from the controller.
 */
#include "PluginInstance.h"

#include "PluginModule.h"

#include <stdexcept>

namespace vell::host
{
using namespace Steinberg;

namespace
{
    // Returns null if the object is null or lacks the interface. Otherwise the result carries its
    // own reference, which the caller must release.
    template <typename Interface>
    Interface* queried (FUnknown* object)
    {
        void* result = nullptr;
        if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
            return nullptr;
        return static_cast<Interface*> (result);
    }

    // Takes the pointer by reference and clears it, so a second call does nothing.
    template <typename Interface>
    void releaseIfSet (Interface*& object)
    {
        if (object != nullptr)
            object->release();
        object = nullptr;
    }
} // namespace

PluginInstance::PluginInstance (IPluginFactory& factory, HostApplication& host)
{
    PClassInfo componentClass, controllerClass;
    if (! findClass (factory, kVstAudioEffectClass, componentClass))
        throw std::runtime_error ("the factory has no audio component class");

    void* object = nullptr;
    if (factory.createInstance (componentClass.cid, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error ("the factory could not create the audio component");
    componentPart = static_cast<Vst::IComponent*> (object);
    if (componentPart->initialize (&host) != kResultOk)
        throw std::runtime_error ("the audio component refused to initialise");

    // Another interface of the component object, not a second object, yet it holds a reference of
    // its own.
    processorPart = queried<Vst::IAudioProcessor> (componentPart);
    if (processorPart == nullptr)
        throw std::runtime_error ("the audio component has no IAudioProcessor");

    // The component names the controller class that belongs to it, so the controller need not be
    // searched for in the factory.
    TUID controllerId {};
    if (componentPart->getControllerClassId (controllerId) != kResultOk
        || factory.createInstance (controllerId, Vst::IEditController::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error ("the factory could not create the edit controller");
    controllerPart = static_cast<Vst::IEditController*> (object);
    if (controllerPart->initialize (&host) != kResultOk)
        throw std::runtime_error ("the edit controller refused to initialise");

    componentConnection = queried<Vst::IConnectionPoint> (componentPart);
    controllerConnection = queried<Vst::IConnectionPoint> (controllerPart);
    if (componentConnection == nullptr || controllerConnection == nullptr)
        throw std::runtime_error ("component and controller cannot be connected");
    // Each side is told about the other, because a connection point sends messages only to the
    // peer it was given.
    componentConnection->connect (controllerConnection);
    controllerConnection->connect (componentConnection);

    // A new controller takes its values from the component's state.
    const auto initialState = saveState();
    MemoryStream stream (initialState);
    controllerPart->setComponentState (&stream);
}

PluginInstance::~PluginInstance()
{
    stop();
    // Disconnected while both sides are still alive and before terminate, so neither keeps a
    // pointer to a peer that is gone.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    releaseIfSet (componentConnection);
    releaseIfSet (controllerConnection);
    if (controllerPart != nullptr)
        controllerPart->terminate();
    releaseIfSet (controllerPart);
    releaseIfSet (processorPart);
    // terminate has to come before the last reference is released, as the object may be destroyed
    // with it.
    if (componentPart != nullptr)
        componentPart->terminate();
    releaseIfSet (componentPart);
}

// Follows the order VST3 requires: arrangement and setup while inactive, then the buses, then
// activation. Returns false at the first refusal and leaves started unset.
bool PluginInstance::start (double sampleRate, int maximumBlockSize, Vst::SpeakerArrangement arrangement, int32 mode)
{
    auto input = arrangement, output = arrangement;
    if (processorPart->setBusArrangements (&input, 1, &output, 1) != kResultTrue)
        return false;

    // Kept for process, where each block has to state the same mode as the setup.
    processMode = mode;
    Vst::ProcessSetup setup { processMode, Vst::kSample32, maximumBlockSize, sampleRate };
    if (processorPart->setupProcessing (setup) != kResultOk)
        return false;

    componentPart->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    componentPart->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (componentPart->setActive (true) != kResultOk)
        return false;
    // Set as soon as the component is active, so that stop, and through it the destructor,
    // deactivates it again.
    started = true;
    // The result is not tested, since the SDK's base class answers "not implemented" here.
    processorPart->setProcessing (true);
    return true;
}

void PluginInstance::stop()
{
    // Makes stop harmless before a start and when called twice, which happens when the destructor
    // follows an explicit stop.
    if (! started)
        return;
    processorPart->setProcessing (false);
    componentPart->setActive (false);
    started = false;
}

// Requires a successful start, the channel count of the arrangement given there, and at most
// maximumBlockSize samples. A null changes pointer means that no parameter moves in this block.
bool PluginInstance::process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples,
                              Vst::IParameterChanges* changes)
{
    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = numChannels;
    // VST3 uses one non-const pointer type for input and output buffers, so the const has to be
    // cast away.
    inputBus.channelBuffers32 = const_cast<float**> (inputs);
    outputBus.numChannels = numChannels;
    outputBus.channelBuffers32 = const_cast<float**> (outputs);

    Vst::ProcessData data;
    data.processMode = processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;
    return processorPart->process (data) == kResultOk;
}

std::vector<std::uint8_t> PluginInstance::saveState()
{
    MemoryStream stream;
    // A failure gives an empty vector, which callers must tell apart from a real state.
    if (componentPart->getState (&stream) != kResultOk)
        return {};
    return stream.data();
}

bool PluginInstance::loadState (const std::vector<std::uint8_t>& bytes)
{
    // Two streams, because reading moves the position; with one shared stream the controller would
    // start where the component stopped.
    MemoryStream forComponent (bytes), forController (bytes);
    if (componentPart->setState (&forComponent) != kResultOk)
        return false;
    // What the controller returns carries no meaning to hosts (the SDK's base class answers
    // "not implemented"); the values it shows afterwards do.
    controllerPart->setComponentState (&forController);
    return true;
}

// Searches in publication order and returns the first match, so titles should be unique. The
// comparison is exact, including case.
std::optional<Vst::ParamID> PluginInstance::parameterId (const std::string& title)
{
    for (int32 i = 0; i < controllerPart->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controllerPart->getParameterInfo (i, info) == kResultOk && toAscii (info.title) == title)
            return info.id;
    }
    return std::nullopt;
}

} // namespace vell::host
