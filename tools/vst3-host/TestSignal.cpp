/*
 * Synthesises a stereo signal sample by sample from three layers: decaying tones restarted every
 * half second, noise bursts on every second hit, and one exponential sweep over the whole length.
 * Time is derived from the frame index, while each channel's noise generator carries its state
 * from frame to frame. The duration must be above zero, since the sweep rate is divided by it.
 */
#include "TestSignal.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace vell::host
{
namespace
{
    // A fixed linear congruential generator: std:: distributions differ between libraries.
    class Noise
    {
    public:
        explicit Noise (std::uint32_t seed) : state (seed) {}

        double next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits, divided by 2^23, give 0 up to just under 2, so the result lies in
            // [-1, 1). A shifted value of 2^23 gives exactly 0.
            return (double) (state >> 8) / (double) (1u << 23) - 1.0;
        }

    private:
        std::uint32_t state;
    };

    constexpr double twoPi = 2.0 * std::numbers::pi;
    constexpr double hitInterval = 0.5;   // seconds between hits
    constexpr double sweepStartHz = 40.0;
    constexpr double sweepEndHz = 12000.0;
} // namespace

Audio makeTestSignal (double sampleRate, double seconds)
{
    const auto numFrames = (std::size_t) std::llround (sampleRate * seconds);
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign (2, std::vector<float> (numFrames));

    Noise noise[] = { Noise (0x7A5u), Noise (0x13579u) };
    // Chosen so that the frequency reaches sweepEndHz at the end: over 4 s, ln(300) / 4 is about
    // 1.426 per second.
    const double sweepRate = std::log (sweepEndHz / sweepStartHz) / seconds;

    for (std::size_t i = 0; i < numFrames; ++i)
    {
        const double t = (double) i / sampleRate;
        const double sinceHit = std::fmod (t, hitInterval);
        const int hit = (int) (t / hitInterval);
        const double hitEnvelope = std::exp (-sinceHit * 9.0);
        const double burstEnvelope = (hit % 2 == 1) ? std::exp (-sinceHit * 25.0) : 0.0;

        // Exponential sweep: the phase is the integral of its frequency.
        const double sweepPhase = twoPi * sweepStartHz * (std::exp (sweepRate * t) - 1.0) / sweepRate;

        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            // The pitch cycles over three hits: 55, 110, 165 Hz on the left and 82.5, 165, 247.5
            // Hz on the right.
            const double toneHz = (ch == 0 ? 55.0 : 82.5) * (1.0 + (hit % 3));
            const double tone = 0.45 * hitEnvelope * (std::sin (twoPi * toneHz * sinceHit)
                                                      + 0.3 * std::sin (twoPi * 2.01 * toneHz * sinceHit));
            const double sweep = 0.12 * std::sin (sweepPhase + (ch == 0 ? 0.0 : 0.25 * twoPi));
            // The layer peaks add up to at most 0.585 + 0.25 + 0.12 = 0.955, below full scale.
            audio.channels[ch][i] = (float) (tone + 0.25 * burstEnvelope * noise[ch].next() + sweep);
        }
    }
    return audio;
}

} // namespace vell::host
