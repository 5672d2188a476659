// Fuzz target: whatever bytes a host hands back as the plug-in's saved state. Whatever they are,
// loading them must leave every parameter finite and within its range with a text to show, a
// state saved after that must load into a fresh instance as the very same state, and the
// instance must go on producing sound within bounds.
#include "FuzzCheck.h"
#include "HostTestMaterial.h"

#include "plugin/TavornProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{
using vell::fuzz::require;

// Both live until the process ends and are never torn down: libFuzzer leaves by exit(), when
// JUCE's own statics may already be gone.
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
vell::TavornProcessor* player = nullptr; // prepared once: preparing sizes every delay line

constexpr int blockSize = 64;

struct ParameterRange
{
    const char* id;
    float lowest, highest;
};

constexpr ParameterRange ranges[] = {
    { "mass", 0.0f, 1.0f },      { "lift", 0.0f, 1.0f },       { "massTone", -1.0f, 1.0f },    { "massDrive", -18.0f, 18.0f },
    { "liftProfile", 0.0f, 3.0f }, { "liftAscend", 0.0f, 1.0f }, { "massVoicing", 0.0f, 1.0f }, { "liftBloom", 0.0f, 1.0f },
};

// The bytes as XML text inside the container the framework writes around a state (a magic
// number, the text's length, the text and a terminating zero), so the fuzzer's changes to the
// text reach the XML reader and the loading rules instead of failing the container check.
juce::MemoryBlock inContainer (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size + 1);
    out.write (data, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock stateOf (vell::TavornProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void checkParameters (vell::TavornProcessor& processor)
{
    for (const auto& range : ranges)
    {
        const float value = processor.parameters.getRawParameterValue (range.id)->load();
        require (std::isfinite (value), "a loaded value is finite");
        require (value >= range.lowest && value <= range.highest, "a loaded value is within its range");

        auto* parameter = processor.parameters.getParameter (range.id);
        require (parameter->getCurrentValueAsText().isNotEmpty(), "a loaded value has a text");
    }
}

void playWith (const juce::MemoryBlock& state)
{
    for (auto* parameter : player->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    player->reset();
    player->setStateInformation (state.getData(), (int) state.getSize());

    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        vell::testing::fillBlock (input, vell::testing::Material::noise, random);
        buffer.makeCopyOf (input, true);
        player->processBlock (buffer, midi);

        const auto check = vell::testing::checkBlock (buffer, input, 2);
        require (check.madeNonFinite == 0, "the output stays finite");
        require (check.peak <= vell::testing::outputBound, "the output stays within its bound");
    }
}

void load (const juce::MemoryBlock& bytes)
{
    vell::TavornProcessor loaded;
    loaded.setStateInformation (bytes.getData(), (int) bytes.getSize());
    checkParameters (loaded);

    const auto saved = stateOf (loaded);
    vell::TavornProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    checkParameters (fresh);
    require (stateOf (fresh) == saved, "a saved state loads into a fresh instance as the same state");

    playWith (bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    player = new vell::TavornProcessor();
    player->prepareToPlay (22050.0, blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    load (juce::MemoryBlock (data, size));
    load (inContainer (data, size));
    return 0;
}
