#pragma once

#include <memory>
#include <vector>

namespace vell::render
{

// EBU R128 loudness of a stream (libebur128), in constant memory: the gating works from
// histograms, so a two-hour file costs what a short one does.
struct Loudness
{
    double integratedLufs = 0.0; // -inf for silence
    double rangeLu = 0.0;
    double truePeakDb = 0.0;     // dBTP, -inf for silence
};

class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate, int largestBlock);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    void add (const float* const* channels, int numFrames);

    Loudness measure() const;

private:
    struct State; // the library's measurement, kept out of this header
    std::unique_ptr<State> state;
    int numChannels;
    std::vector<float> interleaved;
};

} // namespace vell::render
