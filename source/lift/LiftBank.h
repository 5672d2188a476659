#pragma once

#include "dsp/FilterRates.h"
#include "dsp/LinearRamp.h"
#include "LiftRun.h"
#include "LiftStyle.h"
#include "LiftVoice.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

namespace vell
{

// Everything the bank needs from AudioEngine::prepare.
struct LiftSetup
{
    double sampleRate = 44100.0;
    int numChannels = 1;      // 1 or 2
    FilterRates rates;
    int styleFadeSamples = 1; // cross-fade length between styles
};

// The Lift stage: one voice per style of the style table (LiftStyle.h), of which one is
// selected. A change of style while the stage runs cross-fades the voices linearly with gains
// summing to 1; a voice that fades out to 0 is cleared so it restarts from silence.
//
// Frames go through in runs of up to maxLiftRunFrames: each voice plays a whole run before the
// next, and what every voice derives from the Lift amount alone is worked out once per run.
// A longer stretch is cut into such runs here, as a caller cutting it would cut it.
//
// No latency. prepare is the only call that allocates (delay lines). Everything else runs on
// the audio thread: no locks, no allocation; scratch space is on the stack.
class LiftBank
{
public:
    void prepare (const LiftSetup& setup);              // the only call that allocates
    void reset();                                       // clearState, style 0 selected at gain 1
    void clearState();                                  // every voice silent; gains and style kept
    void selectStyle (LiftStyle style, bool immediate); // a style of the table

    // numFrames frames of numChannels in place (both arrays exist; channel 1 is set to 0 in
    // mono), each at its own Lift amount.
    LiftMeters process (float* const* samples, int numChannels, const float* lift, int numFrames) noexcept;

    LiftStyle selectedStyle() const noexcept;
    float styleGain (LiftStyle style) const noexcept;

private:
    // Calls action (voice) on the voice of the given style.
    template <typename Action>
    void withVoice (int style, Action&& action) noexcept
    {
        [&]<std::size_t... index> (std::index_sequence<index...>)
        {
            ((style == (int) index ? (void) action (std::get<index> (voices)) : (void) 0), ...);
        }(std::make_index_sequence<numLiftStyles>());
    }

    template <typename Action>
    void forEachVoice (Action&& action)
    {
        std::apply ([&] (auto&... voice) { (action (voice), ...); }, voices);
    }

    LiftMeters processRun (float* const* samples, int numChannels, const float* lift, int numFrames) noexcept;
    void runVoice (int style, const LiftRun& run, LiftRunOutput& output) noexcept;
    void clearVoice (int style) noexcept;
    LiftMeters crossFade (const LiftRun& run, float* const* samples) noexcept;

    LiftVoices voices;
    std::array<LinearRamp, numLiftStyles> gains; // by style
    int selected = 0;

    FilterRates rates;
    int styleFadeSamples = 1;
    int preparedChannels = 0; // 0 until prepare
};

} // namespace vell
