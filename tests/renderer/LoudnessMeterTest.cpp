// The loudness meter against the EBU's own test signals, synthesised here, with the values and
// tolerances the EBU publishes for them as the oracle: integrated loudness of stationary and
// gated sines, loudness range of stepped sines, and true peak of sines sampled off their crests.
#include "TestAudioFiles.h"
#include "renderer/LoudnessMeter.h"

#include <ebur128.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vell::render
{
namespace
{
constexpr double rate = 48000.0;
} // namespace

constexpr double pi = 3.14159265358979323846;

namespace
{

// A stretch of sine in both channels of a stereo signal; amplitude as a peak level in dBFS.
struct Stretch
{
    double dbfs;
    double seconds;
};

struct Case
{
    std::string name;
    double cyclesPerSample; // the sine's frequency as a share of the sample rate
    double phaseDegrees;
    std::vector<Stretch> stretches;
    double expected, below, above; // the published value and how far under and over it may read
};

enum class Figure { integrated, range, truePeak };

// The frames of a case, stereo, fed to the meter a block at a time as the renderer feeds it.
Loudness measure (const Case& signal)
{
    constexpr int block = 512;
    LoudnessMeter meter (2, rate, block);
    std::vector<float> left (block), right (block);
    const float* channels[] { left.data(), right.data() };
    std::int64_t frame = 0;
    for (const auto& stretch : signal.stretches)
    {
        const double amplitude = std::pow (10.0, stretch.dbfs / 20.0);
        const auto frames = (std::int64_t) std::llround (stretch.seconds * rate);
        for (std::int64_t done = 0; done < frames;)
        {
            const int length = (int) std::min<std::int64_t> (block, frames - done);
            for (int i = 0; i < length; ++i)
            {
                // Faded in over 10 ms: a sine that starts with a step overshoots between its
                // first samples, in any meter, and that click is not what the case measures.
                const double fade = std::min (1.0, (double) (frame + i) / (0.01 * rate));
                left[(size_t) i] = right[(size_t) i]
                    = (float) (0.5 * (1.0 - std::cos (pi * fade)) * amplitude
                               * std::sin (2.0 * pi * signal.cyclesPerSample * (double) (frame + i) + signal.phaseDegrees * pi / 180.0));
            }
            meter.add (channels, length);
            done += length;
            frame += length;
        }
    }
    return meter.measure();
}

void expectWithin (const std::vector<Case>& cases, Figure figure)
{
    for (const auto& signal : cases)
    {
        const auto loudness = measure (signal);
        const double value = figure == Figure::integrated ? loudness.integratedLufs
                             : figure == Figure::range    ? loudness.rangeLu
                                                          : loudness.truePeakDb;
        EXPECT_GE (value, signal.expected - signal.below) << signal.name;
        EXPECT_LE (value, signal.expected + signal.above) << signal.name;
    }
}

constexpr double kHz1 = 1000.0 / rate;

TEST (LoudnessMeter, IntegratedLoudnessOfTheEbuStationaryAndGatedSines)
{
    expectWithin ({
                      { "-23 dBFS", kHz1, 0, { { -23, 20 } }, -23.0, 0.1, 0.1 },
                      { "-33 dBFS", kHz1, 0, { { -33, 20 } }, -33.0, 0.1, 0.1 },
                      { "-36/-23/-36 dBFS", kHz1, 0, { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0, 0.1, 0.1 },
                      { "-72/-36/-23/-36/-72 dBFS", kHz1, 0, { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23.0, 0.1, 0.1 },
                      { "-26/-20/-26 dBFS", kHz1, 0, { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0, 0.1, 0.1 },
                  },
                  Figure::integrated);
}

TEST (LoudnessMeter, LoudnessRangeOfTheEbuSteppedSines)
{
    expectWithin ({
                      { "-20/-30 dBFS", kHz1, 0, { { -20, 20 }, { -30, 20 } }, 10, 1, 1 },
                      { "-20/-15 dBFS", kHz1, 0, { { -20, 20 }, { -15, 20 } }, 5, 1, 1 },
                      { "-40/-20 dBFS", kHz1, 0, { { -40, 20 }, { -20, 20 } }, 20, 1, 1 },
                      { "-50/-35/-20/-35/-50 dBFS", kHz1, 0, { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15, 1, 1 },
                  },
                  Figure::range);
}

TEST (LoudnessMeter, TruePeakOfTheEbuSinesBetweenTheirSamples)
{
    // Half of full scale (-6.02 dBFS) at a quarter, a sixth and an eighth of the sample rate,
    // with the phase that puts the crests furthest from a sample; and 1.41 of full scale, whose
    // samples stay at full scale while the wave between them reaches +3 dBTP.
    expectWithin ({
                      { "0.5, fs/4, 0 degrees", 0.25, 0, { { -6.0206, 2 } }, -6.0, 0.4, 0.2 },
                      { "0.5, fs/4, 45 degrees", 0.25, 45, { { -6.0206, 2 } }, -6.0, 0.4, 0.2 },
                      { "0.5, fs/6, 60 degrees", 1.0 / 6, 60, { { -6.0206, 2 } }, -6.0, 0.4, 0.2 },
                      { "0.5, fs/8, 67.5 degrees", 0.125, 67.5, { { -6.0206, 2 } }, -6.0, 0.4, 0.2 },
                      { "1.41, fs/4, 45 degrees", 0.25, 45, { { 2.9844, 2 } }, 3.0, 0.4, 0.2 },
                  },
                  Figure::truePeak);
}

} // namespace
} // namespace vell::render

namespace vell::render
{
namespace
{
// Ordinary material, where the library and our oversampler must tell the same story: a decaying
// tone with noise, noise, and a bright sine near the top of the band, at three rates. (On
// uniform white noise at 96 kHz the two part by up to 0.6 dB: what lies between samples there
// depends on how each filter ends its pass band.)
TEST (LoudnessMeter, TruePeakAgreesWithLibebur128OnOrdinaryMaterial)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto clip = testing::makeTestSignal (2, sampleRate, (int) sampleRate);
        juce::Random random (7);
        juce::AudioBuffer<float> noise (2, (int) sampleRate), bright (2, (int) sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
            {
                // Noise whose values gather near zero, as a recording's do: each the sum of four
                // uniform ones.
                noise.setSample (ch, i, 0.35f * (random.nextFloat() + random.nextFloat() + random.nextFloat() + random.nextFloat() - 2.0f));
                bright.setSample (ch, i, (float) (0.8 * std::sin (2.0 * pi * 15000.0 / sampleRate * i + ch)));
            }

        for (const juce::AudioBuffer<float>* signal : { &clip.samples, (const juce::AudioBuffer<float>*) &noise, (const juce::AudioBuffer<float>*) &bright })
        {
            TruePeakMeter ours (2, sampleRate, signal->getNumSamples());
            ours.add (signal->getArrayOfReadPointers(), signal->getNumSamples());

            auto* library = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_TRUE_PEAK);
            std::vector<float> interleaved;
            for (int i = 0; i < signal->getNumSamples(); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    interleaved.push_back (signal->getSample (ch, i));
            ebur128_add_frames_float (library, interleaved.data(), (size_t) signal->getNumSamples());
            double theirs = 0.0, channelPeak = 0.0;
            for (unsigned int ch = 0; ch < 2; ++ch)
                if (ebur128_true_peak (library, ch, &channelPeak) == EBUR128_SUCCESS)
                    theirs = std::max (theirs, channelPeak);
            ebur128_destroy (&library);

            EXPECT_NEAR (20.0 * std::log10 ((double) ours.peak()), 20.0 * std::log10 (theirs), 0.25) << sampleRate;
        }
    }
}
} // namespace
} // namespace vell::render
