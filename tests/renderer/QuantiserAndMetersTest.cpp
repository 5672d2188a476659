// The quantiser, the meters and the batch's names at their edges, against values worked out by
// hand or published: the ends of the 16-bit range, the distribution TPDF dither gives, a true
// peak that lies between the very last samples, a tone in one channel, the name of a file that
// is all extension.
#include "renderer/BatchRender.h"
#include "renderer/LoudnessMeter.h"
#include "renderer/Quantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vell::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The 16-bit code a quantised sample carries (the quantiser left-justifies it in 32 bits).
int code16 (std::int32_t quantised)
{
    return quantised / 65536;
}

TEST (Quantiser, TheEndsOfThe16BitRangeAreWrittenAsThemselves)
{
    Quantiser quantise (16, false, 0);
    struct Case
    {
        float sample;
        int code;
        std::int64_t clippedSoFar;
    };
    const Case cases[] {
        { 32767.0f / 32768.0f, 32767, 0 }, // the top code, exactly
        { -1.0f, -32768, 0 },              // the bottom code, exactly
        { 32766.6f / 32768.0f, 32767, 0 }, // rounds up to the top
        { -32767.6f / 32768.0f, -32768, 0 },
        { 1.0f, 32767, 1 }, // one step past the top: held there, and counted
        { -1.5f, -32768, 2 },
        { 0.5f / 32768.0f, 1, 2 }, // half a step rounds away from zero
        { 0.0f, 0, 2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (code16 (quantise (c.sample)), c.code) << c.sample * 32768.0f;
        EXPECT_EQ (quantise.clippedSamples(), c.clippedSoFar) << c.sample * 32768.0f;
    }
}

TEST (Quantiser, DitherIsTriangularWithoutBias)
{
    // TPDF dither is the sum of two independent uniform values of one step each: a triangle
    // from -1 to +1 step, mean 0, variance 2 x 1/12 = 1/6 step^2. Rounded after it, silence
    // comes out as -1, 0 or +1 with the triangle's areas beyond +-0.5: 1/8, 3/4 and 1/8. A
    // steady input v keeps its mean (the dither makes the rounding unbiased) and its error
    // has the variance of rounding plus dither, 1/12 + 1/6 = 1/4 step^2.
    constexpr int count = 400000;
    {
        Quantiser quantise (16, true, 0);
        int below = 0, zero = 0, above = 0, other = 0;
        for (int i = 0; i < count; ++i)
        {
            const int code = code16 (quantise (0.0f));
            (code == -1 ? below : code == 0 ? zero : code == 1 ? above : other)++;
        }
        EXPECT_EQ (other, 0);
        // A binomial count of 400000 at p = 1/8 has a standard deviation of about 210.
        EXPECT_NEAR (below, count / 8, 1200);
        EXPECT_NEAR (above, count / 8, 1200);
        EXPECT_NEAR (zero, count * 3 / 4, 1600);
    }
    for (const double steps : { 0.3, -0.7, 0.5, 100.25 })
    {
        Quantiser quantise (16, true, 1);
        double sum = 0.0, sumOfSquares = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double error = code16 (quantise ((float) (steps / 32768.0))) - steps;
            sum += error;
            sumOfSquares += error * error;
        }
        const double mean = sum / count;
        EXPECT_NEAR (mean, 0.0, 0.005) << steps; // the standard error is 0.5 / sqrt (count) = 0.0008
        EXPECT_NEAR (sumOfSquares / count - mean * mean, 0.25, 0.005) << steps;
    }
}

// A stereo signal fed to a meter in blocks of `block`, as the renderer feeds it.
Loudness measureStereo (const std::vector<float>& left, const std::vector<float>& right, int block)
{
    LoudnessMeter meter (2, 48000.0, block);
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        const float* channels[] { left.data() + start, right.data() + start };
        meter.add (channels, (int) std::min<size_t> ((size_t) block, left.size() - start));
    }
    return meter.measure();
}

TEST (TruePeakMeter, APeakBetweenTheLastSamplesIsRead)
{
    // Silence, then a sine at a quarter of the sample rate with a 45 degree phase: each of its
    // samples is +-sin 45 = 0.707 of its crest, and the crests fall midway between samples, so
    // its true peak is 20 log10 (1 / 0.707) = 3.01 dB above its sample peak. It fills only the
    // last 24 samples of the stream, faded in over the first 8, and the stream ends mid-block.
    constexpr double amplitude = 0.5;
    for (const int block : { 512, 100, 7 })
    {
        std::vector<float> left (48003, 0.0f), right (48003, 0.0f);
        for (int i = 0; i < 24; ++i)
        {
            const size_t at = left.size() - 24 + (size_t) i;
            const double fade = std::min (1.0, i / 8.0);
            right[at] = (float) (fade * amplitude * std::sin (2.0 * pi * 0.25 * i + pi / 4.0));
        }
        const double samplePeakDb = 20.0 * std::log10 (amplitude * std::sin (pi / 4.0));
        const auto loudness = measureStereo (left, right, block);
        EXPECT_NEAR (loudness.truePeakDb, samplePeakDb + 3.01, 0.3) << "blocks of " << block;
    }
}

TEST (LoudnessMeter, EachChannelCountsOnItsOwn)
{
    // The EBU's 1 kHz sine at -23 dBFS reads -23.0 LUFS in both channels; in one channel only
    // it carries half the power, 10 log10 (1/2) = -3.01 dB: -26.0 LUFS, whichever channel.
    const auto tone = [] (double dbfs)
    {
        std::vector<float> samples (48000 * 10);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) (std::pow (10.0, dbfs / 20.0) * std::sin (2.0 * pi * 1000.0 * (double) i / 48000.0));
        return samples;
    };
    const auto sine = tone (-23.0);
    const std::vector<float> silence (sine.size(), 0.0f);

    EXPECT_NEAR (measureStereo (sine, sine, 512).integratedLufs, -23.0, 0.1);
    EXPECT_NEAR (measureStereo (silence, sine, 512).integratedLufs, -26.0, 0.1);
    EXPECT_NEAR (measureStereo (sine, silence, 512).integratedLufs, -26.0, 0.1);
    EXPECT_EQ (measureStereo (silence, silence, 512).integratedLufs, -HUGE_VAL);
}

TEST (BatchRender, EachOutputIsNamedAfterItsInput)
{
    struct Case
    {
        const char* directory;
        const char* input;
        Container container;
        const char* output;
    };
    const Case cases[] {
        { "out", "stems/kick.flac", Container::wav, "out/kick.wav" },
        { "out/", "kick.wav", Container::flac, "out/kick.flac" },
        { "out", "take.1.aiff", Container::wav, "out/take.1.wav" },
        { "out", ".wav", Container::wav, "out/.wav.wav" }, // a hidden file's name is all name
        { "out", "stems/.hidden", Container::aiff, "out/.hidden.aiff" },
        { "out", "noextension", Container::wav, "out/noextension.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (batchOutputPath (c.directory, c.input, c.container), c.output) << c.input;
}

} // namespace
} // namespace vell::render
