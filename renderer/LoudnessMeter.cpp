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
    ~State() { ebur128_destroy (&measurement); }

    ebur128_state* measurement;
};

LoudnessMeter::LoudnessMeter (int channels, double sampleRate, int largestBlock)
    : state (std::make_unique<State> (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate),
                                                    EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM))),
      numChannels (channels),
      interleaved ((size_t) channels * (size_t) largestBlock)
{
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const float* const* channels, int numFrames)
{
    if (state->measurement == nullptr || numFrames <= 0)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            interleaved[(size_t) (i * numChannels + ch)] = channels[ch][i];

    ebur128_add_frames_float (state->measurement, interleaved.data(), (size_t) numFrames);
}

Loudness LoudnessMeter::measure() const
{
    constexpr double silence = -std::numeric_limits<double>::infinity();
    Loudness result { silence, 0.0, silence };
    if (state->measurement == nullptr)
        return result;

    ebur128_loudness_global (state->measurement, &result.integratedLufs);
    ebur128_loudness_range (state->measurement, &result.rangeLu);

    double peak = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        double channelPeak = 0.0;
        if (ebur128_true_peak (state->measurement, (unsigned int) ch, &channelPeak) == EBUR128_SUCCESS)
            peak = std::max (peak, channelPeak);
    }
    result.truePeakDb = peak > 0.0 ? 20.0 * std::log10 (peak) : silence;
    return result;
}

} // namespace vell::render
