#pragma once

#include "TruePeakMeter.h"

#include <memory>
#include <vector>

namespace vell::render
{

// EBU R128 loudness of a stream, in constant memory: integrated loudness and range by
// libebur128, whose gating works from histograms, so a two-hour file costs what a short one
// does; the true peak by our own TruePeakMeter, which reads the EBU's test signals within their
// tolerances and costs a fraction of the library's.
struct Loudness
{
    double integratedLufs = 0.0; // -inf for silence
    double rangeLu = 0.0;
    double truePeakDb = 0.0;     // dBTP, -inf for silence
};

class LoudnessMeter
{
public:
    enum class Measures
    {
        all,
        truePeakOnly // for a stretch too short or too different to have a loudness of its own
    };

    LoudnessMeter (int numChannels, double sampleRate, int largestBlock, Measures measures = Measures::all);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    // `firstFrame` onwards of each channel, numFrames of them.
    void add (const float* const* channels, int numFrames, int firstFrame = 0);

    Loudness measure() const;

private:
    struct State; // the library's measurement, kept out of this header
    std::unique_ptr<State> state;
    TruePeakMeter truePeak;
    int numChannels;
    std::vector<float> interleaved;
};

} // namespace vell::render
