#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MeterBallistics.h"
#include "MeterValues.h"
#include "ProductIdentity.h"
#include "engine/AudioEngine.h"
#include "engine/ParameterTable.h"

#include <array>

namespace vell
{

// The object the host drives. prepareToPlay/reset/releaseResources come from the host while no
// block runs; processBlock and processBlockBypassed run on the audio thread and neither
// allocates nor locks. The editor reads the meters and attaches to `parameters`.
class TavornProcessor : public juce::AudioProcessor
{
public:
    TavornProcessor();
    ~TavornProcessor() override = default;

    const juce::String getName() const override { return juce::String (identity::productName.data()); }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    double getTailLengthSeconds() const override { return identity::tailSeconds; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // A single program. It carries a name because VST3 hosts publish the program list and
    // validators reject an unnamed program.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool canAddBus (bool) const override { return false; }
    bool canRemoveBus (bool) const override { return false; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    const MeterValues& getMeters() const noexcept { return meters; }

    // Sets what the editor's meters show. processBlock does it for every block; a window whose
    // engine runs elsewhere (the LV2 window, fed from the plug-in's meter ports) does it instead.
    void publishMeters (const MeterReadings& readings) noexcept;

    juce::AudioProcessorValueTreeState parameters;

private:
    void updateMeters (float inPeak, float outPeak, int numSamples, const EngineMeters& engineMeters) noexcept;

    MeterBallistics ballistics;
    MeterValues meters;
    AudioEngine engine;

    // Each parameter's value as the host sets it, in the parameter table's order.
    std::array<std::atomic<float>*, numParameters> hostValues {};

    bool bypassResetDone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavornProcessor)
};

} // namespace vell
