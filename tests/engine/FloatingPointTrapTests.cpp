// The engine in a host that runs its audio thread with floating-point traps on (debug builds,
// or a process where some other library unmasked them): invalid operation, division by zero and
// overflow must never be raised, whatever the settings, the rate or the audio. Where the system
// can trap, a fault stops the program at the operation (the handler below names the case
// first); elsewhere the exception flags are read after each case.

#include "EngineTestSupport.h"

#include "lift/LiftStyle.h"
#include "plugin/MeterBallistics.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace vell
{
namespace
{

using testing::Controls;
using testing::TestBuffer;

constexpr int raised = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// What a trap reports before the program stops: which case was running.
char runningCase[256] = "";
struct sigaction previousHandler {};

void nameCaseOnTrap (int)
{
    const ssize_t ignored = write (STDERR_FILENO, runningCase, std::strlen (runningCase));
    (void) ignored;
    // Back to the handler that was there (the default, or a sanitizer's with its stack trace);
    // returning repeats the operation, which traps again into it.
    sigaction (SIGFPE, &previousHandler, nullptr);
}

// Unmasks the three exceptions for its lifetime where the system allows it, and restores the
// whole floating-point environment (masks and flags) afterwards.
class TrapsOn
{
public:
    explicit TrapsOn (const std::string& caseName)
    {
        std::snprintf (runningCase, sizeof (runningCase), "floating-point trap in: %s\n", caseName.c_str());
        std::fegetenv (&saved);
        std::feclearexcept (FE_ALL_EXCEPT);
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
        struct sigaction handler {};
        handler.sa_handler = nameCaseOnTrap;
        sigaction (SIGFPE, &handler, &previousHandler);
        feenableexcept (raised);
#endif
    }

    ~TrapsOn()
    {
        std::fesetenv (&saved);
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
        sigaction (SIGFPE, &previousHandler, nullptr);
#endif
    }

    // Where traps are unavailable (64-bit ARM hardware often lacks them) the flags still tell.
    static int raisedSoFar() { return std::fetestexcept (raised); }

private:
    std::fenv_t saved;
};

// The audio a case feeds in, filled before the traps go on.
enum class Audio
{
    silence,
    noise,
    fullScaleSquare, // the clipper's rails, and the too-close branch on every flat top
    huge,            // finite, far beyond anything the stages are shaped for
    extremes,        // +-FLT_MAX and the smallest denormals
    nonFinite        // NaN and infinities among ordinary samples
};

const char* nameOf (Audio audio)
{
    constexpr const char* names[] = { "silence", "noise", "full-scale square", "huge", "extremes", "non-finite" };
    return names[(int) audio];
}

void fill (TestBuffer& buffer, Audio audio, double sampleRate)
{
    testing::fillNoise (buffer, 0.7f);
    const int period = std::max (2, (int) (sampleRate / 220.0));

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            float& x = buffer.channel (ch)[(size_t) i];
            const bool high = (i / (period / 2)) % 2 == 0;
            switch (audio)
            {
                case Audio::silence: x = 0.0f; break;
                case Audio::noise: break;
                case Audio::fullScaleSquare: x = high ? 1.0f : -1.0f; break;
                case Audio::huge: x = (high ? 1.0f : -1.0f) * (i % 7 == 0 ? 1.0e30f : 3.0e19f); break;
                case Audio::extremes:
                {
                    constexpr float values[] = { FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MIN * 0.5f, 0.0f };
                    x = values[(size_t) ((i / 3 + ch) % 6)];
                    break;
                }
                case Audio::nonFinite:
                {
                    constexpr float inf = std::numeric_limits<float>::infinity();
                    constexpr float values[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf };
                    if (i % 5 == 0)
                        x = values[(size_t) ((i / 5) % 3)];
                    break;
                }
            }
        }
}

// A session that goes everywhere the engine can: both stages rising to full, every style in
// turn while Lift sounds (so every cross-fade pair of neighbours), both voicings, the drive and
// tone at their ends, Lift let go under Bloom (its gate) and under the others, Mass let go,
// controls a broken host might send, and blocks of one frame and of none.
std::vector<std::pair<Controls, int>> session()
{
    std::vector<std::pair<Controls, int>> blocks; // controls, frames
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (int style = 0; style < numLiftStyles; ++style)
    {
        blocks.push_back ({ { .mass = 1.0f, .lift = 1.0f, .tone = -1.0f, .driveDb = 18.0f, .style = style }, 700 });
        blocks.push_back ({ { .mass = 0.5f, .lift = 0.6f, .tone = 1.0f, .driveDb = -18.0f, .style = style, .focus = true }, 1 });
        blocks.push_back ({ { .mass = 1.0f, .lift = 1.0f, .tone = 1.0f, .driveDb = 0.0f, .style = style, .focus = true }, 1500 });
        blocks.push_back ({ { .mass = 1.0f, .lift = 0.0f, .style = style }, 0 });
        blocks.push_back ({ { .mass = 1.0f, .lift = 0.0f, .style = style }, 3000 }); // the fall, or the gate under Bloom
        blocks.push_back ({ { .mass = 0.0f, .lift = 1.0f, .style = style }, 2000 });
    }

    blocks.push_back ({ { .mass = 0.0f, .lift = 0.0f }, 4000 }); // both stages come to rest
    blocks.push_back ({ { .mass = nan, .lift = nan, .tone = nan, .driveDb = nan, .style = 99 }, 500 });
    blocks.push_back ({ { .mass = inf, .lift = -inf, .tone = inf, .driveDb = -inf, .style = -7 }, 500 });
    blocks.push_back ({ { .mass = 1.0e30f, .lift = 1.0e30f, .tone = -1.0e30f, .driveDb = 1.0e30f, .style = 5 }, 500 });
    return blocks;
}

struct TrapCase
{
    double sampleRate;
    int numChannels;
};

class FloatingPointTraps : public ::testing::TestWithParam<TrapCase>
{
};

TEST_P (FloatingPointTraps, NoneRaisedOverAWholeSessionOfAnyAudio)
{
    const auto [sampleRate, numChannels] = GetParam();
    const auto blocks = session();
    int totalFrames = 0;
    for (const auto& block : blocks)
        totalFrames += block.second;

    for (const auto audio : { Audio::silence, Audio::noise, Audio::fullScaleSquare, Audio::huge, Audio::extremes,
                              Audio::nonFinite })
    {
        TestBuffer buffer (numChannels, totalFrames);
        fill (buffer, audio, sampleRate);
        AudioEngine engine;
        MeterBallistics meters;
        const std::string caseName = std::to_string ((int) sampleRate) + " Hz, " + std::to_string (numChannels)
                                   + " channel(s), " + nameOf (audio);

        int raisedFlags = 0;
        {
            const TrapsOn traps (caseName);
            engine.prepare (sampleRate, 4096, numChannels);
            meters.prepare (sampleRate);

            int start = 0;
            for (const auto& [controls, frames] : blocks)
            {
                testing::BlockView block (buffer, start, frames);
                const float inPeak = finitePeak (block.channelPointers(), numChannels, frames);
                const auto engineMeters = testing::processBlock (engine, block, controls);
                meters.update (inPeak, finitePeak (block.channelPointers(), numChannels, frames), frames, engineMeters);
                start += frames;
            }

            engine.reset();
            raisedFlags = TrapsOn::raisedSoFar();
        }

        EXPECT_EQ (raisedFlags, 0) << caseName;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, FloatingPointTraps,
                          ::testing::Values (TrapCase { 8000.0, 2 }, TrapCase { 22050.0, 1 }, TrapCase { 44100.0, 2 },
                                             TrapCase { 48000.0, 1 }, TrapCase { 96000.0, 2 },
                                             TrapCase { 192000.0, 2 }, TrapCase { 384000.0, 2 }));

} // namespace
} // namespace vell
