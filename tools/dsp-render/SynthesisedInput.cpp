/*
 * Generates a two-channel test signal one frame at a time from a seeded integer generator. next()
 * opens a new section once the current one has run out, and startSection() draws its kind, length,
 * level, pitches and click spacing. Noise samples come from the same generator state, so adding,
 * dropping or reordering a draw changes the signal that follows.
 */
#include "SynthesisedInput.h"

namespace vell::dsprender
{

float parabolicSine (std::uint32_t phase) noexcept
{
    constexpr float toUnit = 1.0f / 16777216.0f; // 24 bits of phase are exact in a float
    const float x = (float) (phase >> 8) * toUnit;
    // Each half peaks at 16 * 0.25 * 0.25 = 1, at x = 0.25 and, negated, at x = 0.75.
    return x < 0.5f ? 16.0f * x * (0.5f - x) : -16.0f * (x - 0.5f) * (1.0f - x);
}

// A zero state would stay zero under nextRandom()'s shifts and xors, so seed 0 becomes 1.
SynthesisedInput::SynthesisedInput (double rate, std::uint32_t seed) noexcept
    : sampleRate (rate), state (seed != 0 ? seed : 1u)
{
    startSection();
}

// xorshift32: fixed, tiny and the same everywhere.
std::uint32_t SynthesisedInput::nextRandom() noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float SynthesisedInput::randomBipolar() noexcept
{
    return (float) (std::int32_t) nextRandom() * (1.0f / 2147483648.0f);
}

std::uint32_t SynthesisedInput::phaseStepFor (std::uint32_t hz) const noexcept
{
    // A full turn is 2^32, so phases wrap by unsigned overflow; 12000 Hz at 48000 gives 2^30, a
    // quarter turn per frame.
    return (std::uint32_t) ((double) hz * 4294967296.0 / sampleRate);
}

void SynthesisedInput::startSection() noexcept
{
    const std::uint32_t roll = nextRandom() % 100u;
    kind = roll < 35 ? Kind::noise : roll < 75 ? Kind::tones : roll < 88 ? Kind::clicks : Kind::silence;

    // 50 ms .. 650 ms, in whole samples of this rate.
    const std::uint32_t milliseconds = 50u + nextRandom() % 601u;
    sectionLength = (std::int64_t) ((double) milliseconds * sampleRate / 1000.0) + 1;
    sectionPosition = 0;
    level = (float) (1u + nextRandom() % 100u) / 100.0f; // -40 .. 0 dBFS

    for (int ch = 0; ch < 2; ++ch)
    {
        phaseStep[ch] = phaseStepFor (40u + nextRandom() % 4000u);
        overtoneStep[ch] = phaseStepFor (2000u + nextRandom() % 14000u);
    }
    clickSpacing = 20u + nextRandom() % 2000u;
}

// A short linear rise and a long linear fall, so sections start and stop like notes.
float SynthesisedInput::envelope() const noexcept
{
    // With 2401 frames the rise is 151: frame 0 gives 0, frame 151 gives 2250/2251, the last gives
    // 1/2251.
    const std::int64_t rise = sectionLength / 16 + 1;
    if (sectionPosition < rise)
        return (float) sectionPosition / (float) rise;
    return (float) (sectionLength - sectionPosition) / (float) (sectionLength - rise + 1);
}

void SynthesisedInput::next (float& channel0, float& channel1) noexcept
{
    if (sectionPosition >= sectionLength)
        startSection();

    float out[2] {};
    const float gain = level * envelope();
    for (int ch = 0; ch < 2; ++ch)
    {
        switch (kind)
        {
            case Kind::noise:
                out[ch] = gain * randomBipolar();
                break;
            case Kind::tones:
                out[ch] = gain * (0.8f * parabolicSine (phase[ch]) + 0.2f * parabolicSine (overtonePhase[ch]));
                phase[ch] += phaseStep[ch];
                overtonePhase[ch] += overtoneStep[ch];
                break;
            case Kind::clicks:
                // Clicks take the bare level, without the envelope; the offset of 7 puts channel
                // 1's clicks 7 frames ahead of channel 0's.
                out[ch] = (std::uint32_t) (sectionPosition + ch * 7) % clickSpacing == 0 ? level : 0.0f;
                break;
            case Kind::silence:
                break;
        }
    }
    ++sectionPosition;
    channel0 = out[0];
    channel1 = out[1];
}

} // namespace vell::dsprender
