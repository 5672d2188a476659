#pragma once

#include <algorithm>

namespace vell
{

// The Lift stage works on runs of consecutive frames, never longer than this, so that its
// scratch arrays live on the stack.
inline constexpr int maxLiftRunFrames = 64;

// Cuts the frames [0, numFrames) into consecutive runs of at most maxLiftRunFrames and hands each
// to play (first, count), which returns how many of them it played: a run played short ends the
// stretch there. Returns how many frames were played.
template <typename Play>
int playInRuns (int numFrames, Play&& play)
{
    for (int first = 0; first < numFrames; first += maxLiftRunFrames)
    {
        const int count = std::min (maxLiftRunFrames, numFrames - first);
        const int played = play (first, count);
        if (played < count)
            return first + played;
    }

    return numFrames;
}

// The values every voice derives from the Lift amount alone, per frame of a run. They are
// worked out once and read by every voice that plays the run (two or more in a cross-fade).
struct LiftAmounts
{
    float lift[maxLiftRunFrames];
    float squared[maxLiftRunFrames];
    float cubed[maxLiftRunFrames];
    float blend[maxLiftRunFrames]; // (2 - x) x: how far the direct path has given way to the voice

    void fill (const float* amounts, int numFrames) noexcept
    {
        for (int k = 0; k < numFrames; ++k)
        {
            const float x = amounts[k];
            lift[k] = x;
            squared[k] = x * x;
            cubed[k] = x * x * x;
            blend[k] = (2.0f - x) * x;
        }
    }
};

// A run of frames handed to a voice: its input per channel (channel 1 only read in stereo)
// and the shared per-frame amounts.
struct LiftRun
{
    const float* input[2];
    int numChannels;  // 1 or 2, at most what the voice was prepared for
    int numFrames;    // 1..maxLiftRunFrames
    const float* lift;
    const float* squared;
    const float* cubed;
    const float* blend;

    LiftRun (const float* const* channels, int channelCount, const LiftAmounts& amounts, int frames) noexcept
        : input { channels[0], channels[1] }, numChannels (channelCount), numFrames (frames),
          lift (amounts.lift), squared (amounts.squared), cubed (amounts.cubed), blend (amounts.blend)
    {
    }

    // The frames [first, first + count) of this run.
    LiftRun part (int first, int count) const noexcept
    {
        LiftRun sub = *this;
        sub.input[0] += first;
        sub.input[1] += first;
        sub.numFrames = count;
        sub.lift += first;
        sub.squared += first;
        sub.cubed += first;
        sub.blend += first;
        return sub;
    }
};

// Where a voice leaves a run's results. The sample arrays may be the run's input arrays (each
// frame is read before it is written); channel 1 is left alone in mono.
struct LiftRunOutput
{
    float* sample[2];
    float* ambiencePeak;     // per frame: largest |wet| over the frame's channels
    float highPassHz = 0.0f; // the sweep corner at the run's last frame
};

// What a run of the whole Lift stage leaves for the meters.
struct LiftMeters
{
    float highPassHz = 0.0f;    // the sweep corner at the run's last frame
    float ambienceLevel = 0.0f; // the largest ambience peak among the run's frames
};

// The meters of consecutive runs as one: the corner of the last run, the loudest ambience of all.
inline void foldMeters (LiftMeters& total, const LiftMeters& run) noexcept
{
    total.highPassHz = run.highPassHz;
    total.ambienceLevel = std::max (total.ambienceLevel, run.ambienceLevel);
}

} // namespace vell
