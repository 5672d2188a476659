#pragma once

#include <atomic>

namespace vell
{

// What the audio thread publishes for the editor. Each value is written once per block and read
// whole by the editor's timer; they need not be consistent with one another, so relaxed order.
struct MeterValues
{
    std::atomic<float> inputPeak { 0.0f };       // linear, 1 = full scale
    std::atomic<float> outputPeak { 0.0f };      // linear
    std::atomic<float> gainReductionDb { 0.0f }; // dB, >= 0
    std::atomic<float> liftHighPassHz { 0.0f };  // Hz, 0 = no high-pass
    std::atomic<float> ambienceLevel { 0.0f };   // linear

    static float read (const std::atomic<float>& value) noexcept { return value.load (std::memory_order_relaxed); }
    static void write (std::atomic<float>& value, float v) noexcept { value.store (v, std::memory_order_relaxed); }

    void clear() noexcept
    {
        for (auto* value : { &inputPeak, &outputPeak, &gainReductionDb, &liftHighPassHz, &ambienceLevel })
            write (*value, 0.0f);
    }
};

} // namespace vell
