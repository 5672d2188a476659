#pragma once

#include <vector>

namespace vell::render
{

// The highest magnitude a signal reaches between its samples as well as on them (true peak, as
// loudness meters report it in dBTP): each channel is oversampled to at least 176.4 kHz by a
// windowed-sinc interpolator whose phases each pass DC at unity, and the peak of every
// interpolated value and every sample is kept. Blocks are worked on whole, so the filter runs
// over contiguous memory a tap at a time and the compiler can vectorise it.
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate, int largestBlock);

    // `firstFrame` onwards of each channel, numFrames of them.
    void add (const float* const* channels, int numFrames, int firstFrame = 0);

    // The largest magnitude so far, linear (1 is full scale).
    float peak() const noexcept { return largest; }

private:
    static constexpr int tapsPerPhase = 16;

    int oversampling;
    std::vector<std::vector<float>> phases; // coefficients of each fractional position but 0
    std::vector<std::vector<float>> history; // per channel: the last taps, then the block
    std::vector<float> sum;
    float largest = 0.0f;
};

} // namespace vell::render
