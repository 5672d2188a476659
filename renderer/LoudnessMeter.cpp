/*
 * Measures loudness and true peak over a stream handed in block by block. Each block goes to the
 * true peak meter first and then, if loudness is wanted, is interleaved for libebur128; measure
 * reads the totals so far.
 */
#include "LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vell::render
{

struct LoudnessMeter::State
{
    explicit State (ebur128_state* made) : measurement (made) {}
    ~State()
    {
        if (measurement != nullptr)
            ebur128_destroy (&measurement);
    }

    // Null when only the true peak is wanted; add and measure then skip the library.
    ebur128_state* measurement;
};

LoudnessMeter::LoudnessMeter (int channels, double sampleRate, int largestBlock, Measures measures)
    : state (std::make_unique<State> (measures == Measures::all
                                          ? ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate),
                                                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM)
                                          : nullptr)),
      truePeak (channels, sampleRate, largestBlock),
      numChannels (channels),
      interleaved ((size_t) channels * (size_t) largestBlock)
{
}

LoudnessMeter::~LoudnessMeter() = default;

// numFrames must not exceed the largestBlock given to the constructor, which fixed the size of the
// interleaving buffer.
void LoudnessMeter::add (const float* const* channels, int numFrames, int firstFrame)
{
    if (numFrames <= 0)
        return;

    truePeak.add (channels, numFrames, firstFrame);
    if (state->measurement == nullptr)
        return;

    // Sample i of channel ch goes to i * channels + ch: in stereo, frame 3 of channel 1 lands at
    // index 7.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            interleaved[(size_t) (i * numChannels + ch)] = channels[ch][firstFrame + i];

    ebur128_add_frames_float (state->measurement, interleaved.data(), (size_t) numFrames);
}

Loudness LoudnessMeter::measure() const
{
    constexpr double silence = -std::numeric_limits<double>::infinity();
    Loudness result { silence, 0.0, silence };
    // A peak of 0.5 gives about -6.02 dB; a peak of 0 keeps the -inf set above.
    if (truePeak.peak() > 0.0f)
        result.truePeakDb = 20.0 * std::log10 ((double) truePeak.peak());

    if (state->measurement != nullptr)
    {
        ebur128_loudness_global (state->measurement, &result.integratedLufs);
        ebur128_loudness_range (state->measurement, &result.rangeLu);
    }
    return result;
}

} // namespace vell::render
