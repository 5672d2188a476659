#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>

namespace vell
{

// Rides along with the Standalone's own audio callback to see what happens to the device: told
// when it stops (its audio server quit) or reports an error, and counting the blocks it asks
// for, so that a device that simply stops asking (unplugged) shows as well. The audio side only
// clears the output it is handed and stores to atomics; the message thread reads them.
class AudioDeviceWatch final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // The device manager mixes in what every callback after the first writes: nothing, here.
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        blocks.fetch_add (1, std::memory_order_relaxed);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override
    {
        stopped.store (false);
        failed.store (false);
    }

    void audioDeviceStopped() override { stopped.store (true); }
    void audioDeviceError (const juce::String&) override { failed.store (true); }

    std::uint32_t blocksSoFar() const noexcept { return blocks.load (std::memory_order_relaxed); }
    bool hasStopped() const noexcept { return stopped.load(); }
    bool hasFailed() const noexcept { return failed.load(); }

private:
    static_assert (std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
    std::atomic<std::uint32_t> blocks { 0 };
    std::atomic<bool> stopped { false }, failed { false };
};

} // namespace vell
