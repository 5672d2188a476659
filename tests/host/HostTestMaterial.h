#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vell::testing
{

// What a host feeds a plug-in over a long session: music-like noise, digital silence, clicks,
// and now and then garbage from a broken upstream plug-in.
enum class Material
{
    noise,
    silence,
    impulses,
    nonFiniteBurst,
};

inline constexpr Material allMaterials[] = { Material::noise, Material::silence, Material::impulses, Material::nonFiniteBurst };

// Every input stays within full scale (±1) apart from the non-finite samples, so the output
// bound below applies.
inline void fillBlock (juce::AudioBuffer<float>& buffer, Material material, juce::Random& random)
{
    buffer.clear();
    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* samples = buffer.getWritePointer (ch);
        switch (material)
        {
            case Material::noise:
                for (int i = 0; i < n; ++i)
                    samples[i] = random.nextFloat() * 2.0f - 1.0f;
                break;

            case Material::silence:
                break;

            case Material::impulses:
                samples[random.nextInt (n)] = random.nextBool() ? 1.0f : -1.0f;
                break;

            case Material::nonFiniteBurst:
            {
                constexpr float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN() };
                for (int i = 0; i < n; ++i)
                    samples[i] = random.nextInt (4) == 0 ? garbage[random.nextInt (4)] : random.nextFloat() * 2.0f - 1.0f;
                break;
            }
        }
    }
}

// The loudest a processed sample may be for input within full scale. Mass keeps its output within
// full scale (its wet path stays under 1.0, the rest is the input mixed dry); after it the Lift
// high-pass may nearly double a full-scale edge and the ambience adds its own energy. Noise and
// tones under random automation peak near 1.25, full-scale square waves (the hardest case for
// the high-pass) near 2.1; three catches a runaway network or a gain gone wrong at once.
inline constexpr float outputBound = 3.0f;

// What a processed block did with its input. A bypassed plug-in hands samples back untouched,
// garbage included, which is the host's own data (the engine itself, playing or at rest, turns
// infinity and NaN into 0); what it must never do is make a non-finite sample of its own.
struct BlockCheck
{
    int madeNonFinite = 0; // non-finite output samples that were not passed through as they came
    float peak = 0.0f;     // largest finite output magnitude
};

inline BlockCheck checkBlock (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int numChannels)
{
    BlockCheck check;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float y = output.getSample (ch, i);
            if (std::isfinite (y))
                check.peak = std::max (check.peak, std::abs (y));
            else if (std::bit_cast<std::uint32_t> (y) != std::bit_cast<std::uint32_t> (input.getSample (ch, i)))
                ++check.madeNonFinite;
        }
    return check;
}

// Bit for bit, NaN payloads included: a bypassed plug-in hands the buffer back as it came.
inline bool identicalBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numChannels)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::bit_cast<std::uint32_t> (a.getSample (ch, i)) != std::bit_cast<std::uint32_t> (b.getSample (ch, i)))
                return false;
    return true;
}

// A host's automation value for a parameter: the ends of the range, anything in between, and
// for choices and switches the values right at and around the boundaries between items.
inline float randomAutomationValue (juce::Random& random, const juce::AudioProcessorParameter& parameter)
{
    switch (random.nextInt (4))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return random.nextFloat();
        default: break;
    }

    const int steps = parameter.getNumSteps();
    if (steps < 2 || steps > 64)
        return random.nextFloat();

    // Halfway between two items, exactly or a hair to either side.
    const float boundary = ((float) random.nextInt (steps - 1) + 0.5f) / (float) (steps - 1);
    constexpr float nudges[] = { -1.0e-6f, 0.0f, 1.0e-6f };
    return std::clamp (boundary + nudges[random.nextInt (3)], 0.0f, 1.0f);
}

} // namespace vell::testing
