#pragma once

#include "dsp/FilterRates.h"
#include "dsp/LinearRamp.h"
#include "AscendVoice.h"
#include "BloomVoice.h"
#include "LiftRun.h"
#include "LiftStyle.h"
#include "LiftVoice.h"
#include "ProfileVoice.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vell
{

// Everything the bank needs from AudioEngine::prepare.
struct LiftSetup
{
    double sampleRate = 44100.0;
    int numChannels = 1;      // 1 or 2
    FilterRates rates;
    int modeFadeSamples = 1;  // cross-fade length between modes
};

// The Lift stage: six voices, one per Lift mode (LiftStyle.h), of which one is selected. A
// change of mode while the stage runs cross-fades the slots linearly with equal gains summing to
// 1; a slot that fades out to 0 has its voice cleared so it restarts from silence.
//
// Frames go through in runs of up to maxLiftRunFrames: each voice plays a whole run before the
// next, and what every voice derives from the Lift amount alone is worked out once per run.
// Longer stretches are cut into runs by the caller (playInRuns).
//
// No latency. prepare is the only call that allocates (delay lines). Everything else runs on
// the audio thread: no locks, no allocation; scratch space is on the stack.
class LiftBank
{
public:
    static constexpr int numModes = numLiftModes;

    void prepare (const LiftSetup& setup);      // the only call that allocates
    void reset();                               // clearState, slot 0 at gain 1, mode 0
    void clearState();                          // every voice silent; gains and mode kept
    void selectMode (int mode, bool immediate); // mode already clamped to 0..5

    // A run of numFrames (1..maxLiftRunFrames) frames of numChannels in place (both arrays
    // exist; channel 1 is set to 0 in mono), each at its own Lift amount.
    LiftMeters process (float* const* samples, int numChannels, const float* lift, int numFrames) noexcept;

    int currentMode() const noexcept;
    float slotGain (int slot) const noexcept;

private:
    // One voice per mode, in mode order.
    using Voices = std::tuple<ProfileVoice<classicMode>, ProfileVoice<airMode>, ProfileVoice<spiralMode>,
                              ProfileVoice<surgeMode>, AscendVoice, BloomVoice>;
    static_assert (std::tuple_size_v<Voices> == numModes);
    static_assert (std::is_same_v<std::tuple_element_t<ascendMode, Voices>, AscendVoice>);
    static_assert (std::is_same_v<std::tuple_element_t<bloomMode, Voices>, BloomVoice>);

    // Calls action (voice) on the voice of the given slot.
    template <typename Action>
    void withVoice (int slot, Action&& action) noexcept
    {
        [&]<std::size_t... index> (std::index_sequence<index...>)
        {
            ((slot == (int) index ? (void) action (std::get<index> (voices)) : (void) 0), ...);
        }(std::make_index_sequence<numModes>());
    }

    template <typename Action>
    void forEachVoice (Action&& action)
    {
        std::apply ([&] (auto&... voice) { (action (voice), ...); }, voices);
    }

    void runVoice (int slot, const LiftRun& run, LiftRunOutput& output) noexcept;
    void clearSlot (int slot) noexcept;
    LiftMeters crossFade (const LiftRun& run, float* const* samples) noexcept;

    Voices voices;
    std::array<LinearRamp, numModes> gains;
    int selectedMode = 0;

    FilterRates rates;
    int modeFadeSamples = 1;
    int preparedChannels = 0; // 0 until prepare
};

} // namespace vell
