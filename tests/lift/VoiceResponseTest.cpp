// Each voice as Lift moves, measured from the outside and held against what the README says a
// user hears (Playing it, the style table): the high-pass corner each profile reaches at full
// Lift, the ambience growing with Lift (darker as it grows in Classic, brighter in Air), and
// Bloom's direct sound stepping back above Lift 0.48 and ducking further above 0.64. The
// figures come from the README and from textbook filter responses, not from the voices' code.

#include "LiftTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace vell
{
namespace
{

using namespace test;

// A voice's answer to a small impulse on both channels at frame 0, with Lift held from the
// first frame on. Small enough for every clipper on the way to stay in its straight part.
struct ImpulseResponse
{
    std::vector<float> channel[2];
    LiftMeters meters;
};

ImpulseResponse impulseResponse (LiftStyle style, float lift, int frames, double sampleRate = studioRate)
{
    constexpr float impulse = 1.0e-3f;
    SingleVoiceBank voice ((int) style, sampleRate, 2);

    ImpulseResponse response;
    for (auto& channel : response.channel)
    {
        channel.assign ((size_t) frames, 0.0f);
        channel[0] = impulse;
    }
    const std::vector<float> amounts ((size_t) frames, lift);
    float* const samples[2] = { response.channel[0].data(), response.channel[1].data() };
    response.meters = processInRuns (voice.bank, samples, 2, amounts.data(), frames);

    for (auto& channel : response.channel)
        for (auto& sample : channel)
            sample /= impulse;
    return response;
}

// The response at hz of the frames [from, to) of x: the discrete-time Fourier transform there.
std::complex<double> responseAt (const std::vector<float>& x, double hz, int from, int to, double sampleRate = studioRate)
{
    std::complex<double> sum = 0.0;
    for (int n = from; n < to; ++n)
        sum += (double) x[(size_t) n] * std::polar (1.0, -2.0 * std::numbers::pi * hz * n / sampleRate);
    return sum;
}

double decibels (double amplitudeRatio)
{
    return 20.0 * std::log10 (amplitudeRatio);
}

// The corner fc of two cascaded first-order high-pass sections, |H(f)| = f^2 / (f^2 + fc^2),
// from the ratio r = |H(f)| / |H(2f)| of two measured gains: r = (4 f^2 + fc^2) / (4 (f^2 + fc^2)).
double twoSectionCorner (double hz, double ratio)
{
    return 2.0 * hz * std::sqrt ((1.0 - ratio) / (4.0 * ratio - 1.0));
}

TEST (VoiceResponse, EachProfileReachesTheHighPassCornerTheReadmeNamesAtFullLift)
{
    // Before the first echo (the shortest diffuser line is 10 ms in Surge) a profile voice's
    // output is its direct path: the input through the steep high-pass, times fixed gains. So
    // the ratio of two gains an octave apart gives the corner. Spiral is left out: its three
    // band-passes (145 Hz to 4.6 kHz) play in that path too, so no ratio isolates its sweep.
    const struct
    {
        LiftStyle style;
        double readmeHz;
    } cases[] = { { LiftStyle::classic, 1500.0 }, { LiftStyle::air, 760.0 }, { LiftStyle::surge, 2600.0 } };

    constexpr int directFrames = 480;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (voiceName (c.style));
        const auto response = impulseResponse (c.style, 1.0f, directFrames);
        const auto& direct = response.channel[0];

        // The corner read at the README's corner, and an octave below it: the same figure.
        for (const double hz : { c.readmeHz, c.readmeHz / 2.0 })
        {
            const double ratio = std::abs (responseAt (direct, hz, 0, directFrames)) / std::abs (responseAt (direct, 2.0 * hz, 0, directFrames));
            const double corner = twoSectionCorner (hz, ratio);
            EXPECT_NEAR (corner, c.readmeHz, 0.03 * c.readmeHz) << "read at " << hz << " Hz";
        }

        // The meter shows the corner the sound has ("HP ...").
        EXPECT_NEAR (response.meters.highPassHz, c.readmeHz, 0.03 * c.readmeHz);
    }
}

// "Ambience grows around it": the energy of the answer after the direct sound (from 40 ms to a
// second) rises with every step of Lift, in every voice. Ascend is judged up to 0.7: above about
// 0.74 its riser plays whatever comes in.
TEST (VoiceResponse, TheAmbienceGrowsAsLiftRises)
{
    constexpr int frames = 48000, tailFrom = 1920;
    for (int style = 0; style < numLiftStyles; ++style)
    {
        SCOPED_TRACE (voiceName (style));
        std::vector<float> lifts = { 0.2f, 0.4f, 0.6f, 0.7f };
        if (style != (int) LiftStyle::ascend)
            lifts.insert (lifts.end(), { 0.85f, 1.0f });

        double previousDb = -1000.0;
        for (const float lift : lifts)
        {
            const auto response = impulseResponse ((LiftStyle) style, lift, frames);
            double energy = 0.0;
            for (const auto& channel : response.channel)
                for (int n = tailFrom; n < frames; ++n)
                    energy += (double) channel[(size_t) n] * channel[(size_t) n];

            const double db = 10.0 * std::log10 (energy);
            EXPECT_GT (db, previousDb + 0.5) << "Lift " << lift;
            previousDb = db;
        }
    }
}

// Classic's ambience "darkens as it grows", Air's "gets brighter still as Lift rises". The early
// ambience (50 to 200 ms) is set against the high-passed sound that feeds it, the direct sound
// before the first echo, so that the sweep's own corner does not count: the share of the highs
// (6 to 12 kHz) over the upper mids (2.5 to 5 kHz), both above every corner.
TEST (VoiceResponse, ClassicsAmbienceDarkensAndAirsBrightensAsLiftRises)
{
    const auto highsOverUpperMids = [] (const std::vector<float>& x, int from, int to)
    {
        const auto energy = [&] (double lowHz, double highHz)
        {
            double sum = 0.0;
            for (double hz = lowHz; hz < highHz; hz += 50.0)
                sum += std::norm (responseAt (x, hz, from, to));
            return sum;
        };
        return energy (6000.0, 12000.0) / energy (2500.0, 5000.0);
    };

    const auto ambienceBrightnessDb = [&] (LiftStyle style, float lift)
    {
        const auto response = impulseResponse (style, lift, 9600);
        const auto& x = response.channel[0];
        return 10.0 * std::log10 (highsOverUpperMids (x, 2400, 9600) / highsOverUpperMids (x, 0, 480));
    };

    const struct
    {
        LiftStyle style;
        double sign; // -1: darker as Lift rises, +1: brighter
    } cases[] = { { LiftStyle::classic, -1.0 }, { LiftStyle::air, 1.0 } };

    for (const auto& c : cases)
    {
        const double change = ambienceBrightnessDb (c.style, 1.0f) - ambienceBrightnessDb (c.style, 0.4f);
        EXPECT_GT (c.sign * change, 0.1) << voiceName (c.style) << ": " << change << " dB from Lift 0.4 to full";
    }
}

// "Below Lift 0.48 it is a plain wash; above 0.48 ... the direct sound steps back; above 0.64
// it ... ducks further." The direct sound is all that comes out before the shortest line of
// Bloom's network answers (28 ms), so its level is read at 12 kHz from the first 20 ms of the
// impulse response, on a grid of Lift 0.01 apart. Where the level starts to bend down more
// steeply, its curvature g(x + h) - 2 g(x) + g(x - h) jumps: the third difference of the level
// is far below zero at the two grid points that first reach past a threshold, and close to
// zero everywhere else.
TEST (VoiceResponse, BloomsDirectSoundStepsBackAboveLiftPointFourEightAndAgainAbovePointSixFour)
{
    constexpr int directFrames = 960;
    std::vector<double> levelDb;
    for (int i = 28; i <= 82; ++i)
    {
        const auto response = impulseResponse (LiftStyle::bloom, (float) i / 100.0f, directFrames);
        levelDb.push_back (decibels (std::abs (responseAt (response.channel[0], 12000.0, 0, directFrames))));
    }

    const auto levelAt = [&] (int hundredths) { return levelDb[(size_t) (hundredths - 28)]; };
    for (int x = 31; x <= 81; ++x)
    {
        const double bend = levelAt (x + 1) - 3.0 * levelAt (x) + 3.0 * levelAt (x - 1) - levelAt (x - 2);
        const bool firstPastAThreshold = x == 48 || x == 49 || x == 64 || x == 65;
        if (firstPastAThreshold)
            EXPECT_LT (bend, -0.003) << "Lift 0." << x << ": the direct sound steps back";
        else
            EXPECT_GT (bend, -0.001) << "Lift 0." << x << ": nothing starts here";
    }
}

} // namespace
} // namespace vell
