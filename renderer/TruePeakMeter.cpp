#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace vell::render
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // A Kaiser window over [-1, 1]; its beta trades the flatness of the pass band, which decides
    // how closely a peak near the top of the audio band is read, against the filter's length.
    double kaiser (double x, double beta)
    {
        if (std::abs (x) >= 1.0)
            return 0.0;
        return std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - x * x)) / std::cyl_bessel_i (0.0, beta);
    }

    double sinc (double x)
    {
        return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
    }
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels, double sampleRate, int largestBlock)
    : oversampling (std::max (1, (int) std::ceil (176400.0 / sampleRate - 1.0e-9))),
      history ((size_t) numChannels, std::vector<float> ((size_t) (tapsPerPhase + largestBlock))),
      sum ((size_t) largestBlock)
{
    constexpr double beta = 7.0;
    constexpr int half = tapsPerPhase / 2;
    for (int phase = 1; phase < oversampling; ++phase)
    {
        // The value `offset` of a sample after sample `half - 1` of the taps' window.
        const double offset = (double) phase / oversampling;
        std::vector<double> taps (tapsPerPhase);
        double total = 0.0;
        for (int k = 0; k < tapsPerPhase; ++k)
        {
            const double distance = (double) (k - (half - 1)) - offset;
            taps[(size_t) k] = sinc (distance) * kaiser (distance / half, beta);
            total += taps[(size_t) k];
        }
        std::vector<float> normalised;
        for (const double tap : taps)
            normalised.push_back ((float) (tap / total));
        phases.push_back (std::move (normalised));
    }
}

void TruePeakMeter::add (const float* const* channels, int numFrames, int firstFrame)
{
    if (numFrames <= 0)
        return;

    for (size_t ch = 0; ch < history.size(); ++ch)
    {
        // The previous block's last taps stay in front of this block's samples.
        auto& x = history[ch];
        std::copy (channels[ch] + firstFrame, channels[ch] + firstFrame + numFrames, x.begin() + tapsPerPhase);

        float peakHere = 0.0f;
        for (int i = 0; i < numFrames; ++i)
            peakHere = std::max (peakHere, std::abs (x[(size_t) (tapsPerPhase + i)]));

        // Output i of a phase lies between samples (i + half - 1) and (i + half) of x, so each
        // value between two samples is found once they both have arrived.
        for (const auto& taps : phases)
        {
            std::fill (sum.begin(), sum.begin() + numFrames, 0.0f);
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                const float c = taps[(size_t) k];
                const float* in = x.data() + 1 + k;
                for (int i = 0; i < numFrames; ++i)
                    sum[(size_t) i] += c * in[i];
            }
            for (int i = 0; i < numFrames; ++i)
                peakHere = std::max (peakHere, std::abs (sum[(size_t) i]));
        }
        largest = std::max (largest, peakHere);

        std::copy (x.begin() + numFrames, x.begin() + numFrames + tapsPerPhase, x.begin());
    }
}

} // namespace vell::render
