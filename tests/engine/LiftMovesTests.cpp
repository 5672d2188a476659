// Lift as a producer moves it: up, back down a little, up again, and fully down at the drop. The
// expected behaviour is the README's (Playing it, the style table): Ascend's riser plays each
// time Lift rises past about 0.74 and fades about a second after the push stops; Bloom fades out
// over 5 ms when Lift is pulled fully down instead of cutting.

#include "EngineTestSupport.h"

#include "lift/LiftVoiceCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vell
{
namespace
{

using testing::TestBuffer;

constexpr double rate = 48000.0;
constexpr auto ascend = LiftStyle::ascend;
constexpr auto bloom = LiftStyle::bloom;

// Lift held at a value for a number of seconds.
struct Hold
{
    float lift;
    double seconds;
};

int framesFor (double seconds, double sampleRate = rate)
{
    return (int) std::lround (seconds * sampleRate);
}

// Plays the holds one after another over the input with the given style, in blocks of 256.
void playHolds (AudioEngine& engine, TestBuffer& buffer, const std::vector<Hold>& holds, LiftStyle style,
                double sampleRate = rate)
{
    int start = 0;
    for (const auto& hold : holds)
    {
        const int frames = framesFor (hold.seconds, sampleRate);
        testing::processInBlocks (engine, buffer, start, frames, 256, { .lift = hold.lift, .liftStyle = style });
        start += frames;
    }
}

// The loudest output between two times, in dBFS (-inf for exact silence).
double peakDb (const TestBuffer& buffer, double fromSeconds, double toSeconds)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = framesFor (fromSeconds); i < framesFor (toSeconds); ++i)
            peak = std::max (peak, std::abs (buffer.channel (ch)[(size_t) i]));
    return 20.0 * std::log10 ((double) peak);
}

// Over silence, all Ascend plays is its riser and the ambience the riser feeds: what comes out
// is the riser. "Plays" is anything above -40 dBFS (the riser is far louder); "silent" is below
// -90 dBFS, where nothing of an earlier riser's tail is left.
TEST (LiftMoves, AscendsRiserPlaysAgainEachTimeLiftIsPushedBackUp)
{
    struct Case
    {
        const char* name;
        std::vector<Hold> holds; // the riser is judged over the last hold
        bool playsAgain;
    };

    const Case cases[] = {
        { "full, pulled back to 0.8, pushed to 0.95", { { 1.0f, 2.5 }, { 0.8f, 0.5 }, { 0.95f, 0.5 } }, true },
        { "0.9, pulled back to 0.76, pushed to 0.86", { { 0.9f, 2.5 }, { 0.76f, 0.5 }, { 0.86f, 0.5 } }, true },
        { "full, pulled below the riser to 0.5, pushed to 0.95", { { 1.0f, 2.5 }, { 0.5f, 0.5 }, { 0.95f, 0.5 } }, true },
        { "full, pulled back to 0.8 and left there", { { 1.0f, 2.5 }, { 0.8f, 0.5 }, { 0.8f, 0.5 } }, false },
        { "held at full", { { 1.0f, 2.5 }, { 1.0f, 1.0 } }, false },
        { "pushed to 0.8, just past where the riser starts", { { 0.8f, 2.5 }, { 0.8f, 0.5 } }, false },
        { "pushed only to 0.7, below where the riser starts", { { 0.7f, 2.5 }, { 0.7f, 0.5 } }, false },
    };

    for (const auto& c : cases)
    {
        double seconds = 0.0;
        for (const auto& hold : c.holds)
            seconds += hold.seconds;
        const double lastStart = seconds - c.holds.back().seconds;

        AudioEngine engine;
        engine.prepare (rate, 256, 2);
        TestBuffer silence (2, framesFor (seconds));
        playHolds (engine, silence, c.holds, ascend);

        const double first = peakDb (silence, 0.0, 0.5), last = peakDb (silence, lastStart, seconds);
        if (c.holds.front().lift > 0.74f)
            EXPECT_GT (first, -40.0) << c.name << ": the first push plays the riser";
        else
            EXPECT_LT (first, -90.0) << c.name;

        // Whatever played first has faded before the last hold begins.
        EXPECT_LT (peakDb (silence, 2.0, 2.5), -90.0) << c.name;

        if (c.playsAgain)
            EXPECT_GT (last, -40.0) << c.name << ": the riser plays again";
        else
            EXPECT_LT (last, -90.0) << c.name << ": no push, no riser";
    }
}

TEST (LiftMoves, AscendsRiserFadesAboutASecondAfterThePushStops)
{
    AudioEngine engine;
    engine.prepare (rate, 256, 2);
    TestBuffer silence (2, framesFor (3.0));
    playHolds (engine, silence, { { 1.0f, 3.0 } }, ascend);

    // The push ends when Lift arrives, 35 ms after it was asked for.
    EXPECT_GT (peakDb (silence, 0.7, 0.9), -30.0) << "still sounding just before a second has passed";
    EXPECT_LT (peakDb (silence, 1.2, 1.4), peakDb (silence, 0.7, 0.9) - 6.0) << "fading after the second";
    EXPECT_LT (peakDb (silence, 2.5, 3.0), -60.0) << "gone";
}

// Pulled fully down at the drop after Lift fell and rose again, Bloom fades to the dry sound in
// 5 ms, not at once and not over the 22 ms Lift takes to fall: the output is the input, bit for
// bit, from the end of the fade on, and still differs from it halfway through.
TEST (LiftMoves, BloomFadesOutOverFiveMillisecondsWhenLiftIsPulledFullyDown)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const std::vector<Hold> moves = { { 1.0f, 0.4 }, { 0.3f, 0.4 }, { 0.8f, 0.4 } };
        const int dropAt = framesFor (1.2, sampleRate);
        const int fadeFrames = framesFor (0.005, sampleRate);

        TestBuffer input (2, dropAt + framesFor (0.1, sampleRate));
        testing::fillNoise (input, 0.25f);
        TestBuffer output = input;

        AudioEngine engine;
        engine.prepare (sampleRate, 256, 2);
        playHolds (engine, output, moves, bloom, sampleRate);
        testing::processInBlocks (engine, output, dropAt, output.getNumSamples() - dropAt, 256, { .lift = 0.0f, .liftStyle = bloom });

        const auto differsFromInput = [&] (int frame)
        {
            return output.channel (0)[(size_t) frame] != input.channel (0)[(size_t) frame]
                || output.channel (1)[(size_t) frame] != input.channel (1)[(size_t) frame];
        };

        EXPECT_TRUE (differsFromInput (dropAt + fadeFrames / 2)) << "halfway through the fade";
        int lastDifferent = dropAt;
        for (int i = dropAt; i < output.getNumSamples(); ++i)
            if (differsFromInput (i))
                lastDifferent = i;
        EXPECT_NEAR (lastDifferent - dropAt + 1, fadeFrames, 1) << "the fade ends after 5 ms";

        // A fade, not a cut: the output moves towards the input step by step.
        double largestStep = 0.0, largestInputStep = 0.0;
        for (int i = dropAt; i < dropAt + fadeFrames + 4; ++i)
        {
            largestStep = std::max (largestStep, (double) std::abs (output.channel (0)[(size_t) i] - output.channel (0)[(size_t) i - 1]));
            largestInputStep = std::max (largestInputStep, (double) std::abs (input.channel (0)[(size_t) i] - input.channel (0)[(size_t) i - 1]));
        }
        EXPECT_LT (largestStep, 1.5 * largestInputStep);
    }
}

} // namespace
} // namespace vell
