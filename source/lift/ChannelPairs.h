#pragma once

#include "DelayLine.h"
#include "LiftRun.h"
#include "dsp/AlwaysInline.h"
#include "dsp/FloatPair.h"

#include <cstring>
#include <type_traits>

namespace vell
{

// How a voice plays both channels at once: each per-channel value of a frame travels as the two
// lanes of a FloatPair (lane c = channel c) through the arithmetic the voice would do for one
// channel, in its order, so each lane is what a pass over that channel alone gives, bit for bit.
// The channel count is a compile-time constant in the voice's frame loop; in mono, lane 1 is a
// silent stand-in that is never stored or written out. Audio thread; no allocation.

// Calls play with the run's channel count as a std::integral_constant<int, 1 or 2>.
template <typename Play>
VELL_ALWAYS_INLINE void playWithChannelCount (const LiftRun& run, Play&& play) noexcept
{
    if (run.numChannels == 2)
        play (std::integral_constant<int, 2> {});
    else
        play (std::integral_constant<int, 1> {});
}

// A state kept per channel (two floats), as a pair for the run and back.
template <int numChannels>
VELL_ALWAYS_INLINE FloatPair loadChannels (float channel0, float channel1) noexcept
{
    return { channel0, numChannels == 2 ? channel1 : 0.0f };
}

template <int numChannels>
VELL_ALWAYS_INLINE void storeChannels (FloatPair pair, float& channel0, float& channel1) noexcept
{
    channel0 = pair.lane0();
    if constexpr (numChannels == 2)
        channel1 = pair.lane1();
}

// Both channels' lines (one each: their lengths differ) over a run, through a cursor each
// (DelayLine.h): read gives the frame's two outputs as a pair, write takes the two inputs. In
// mono only channel 0's line is touched; its pair's lane 1 reads as silence.
template <int numChannels, bool knownFilled = false>
class LineCursorPair
{
public:
    LineCursorPair (DelayLine& channel0, DelayLine& channel1) noexcept : first (channel0), second (channel1) {}

    VELL_ALWAYS_INLINE FloatPair read() const noexcept { return { first.read(), second.read() }; }

    VELL_ALWAYS_INLINE void write (FloatPair values) noexcept
    {
        first.write (values.lane0());
        second.write (values.lane1());
    }

private:
    DelayLine::Cursor<knownFilled> first;
    DelayLine::Cursor<knownFilled> second;
};

template <bool knownFilled>
class LineCursorPair<1, knownFilled>
{
public:
    LineCursorPair (DelayLine& channel0, DelayLine&) noexcept : first (channel0) {}

    VELL_ALWAYS_INLINE FloatPair read() const noexcept { return { first.read(), 0.0f }; }
    VELL_ALWAYS_INLINE void write (FloatPair values) noexcept { first.write (values.lane0()); }

private:
    DelayLine::Cursor<knownFilled> first;
};

// Calls play with a LineCursorPair over the two lines, one that skips the fill counts where the
// lines the run uses have filled (nearly always: only the first seconds after a clear differ).
template <int numChannels, typename Play>
VELL_ALWAYS_INLINE void withLineCursors (DelayLine& channel0, DelayLine& channel1, Play&& play) noexcept
{
    if (channel0.isFilled() && (numChannels == 1 || channel1.isFilled()))
    {
        LineCursorPair<numChannels, true> lines (channel0, channel1);
        play (lines);
    }
    else
    {
        LineCursorPair<numChannels> lines (channel0, channel1);
        play (lines);
    }
}

// A value of both channels for every frame of a run, frame after frame, so that frames k and
// k + 1 load as one register: lanes 0 and 1 hold frame k, lanes 2 and 3 frame k + 1. Passes over
// a run hand their results on in these; what has no memory of the previous frame then works
// on two frames at once.
struct alignas (16) ChannelPairsPerFrame
{
    float lanes[2 * maxLiftRunFrames];

    VELL_ALWAYS_INLINE FloatPair frame (int k) const noexcept { return { lanes[2 * k], lanes[2 * k + 1] }; }
    VELL_ALWAYS_INLINE FloatPair twoFrames (int k) const noexcept { return FloatPair (simde_mm_loadu_ps (lanes + 2 * k)); }

    VELL_ALWAYS_INLINE void setFrame (int k, FloatPair value) noexcept
    {
        const simde__m128 both = value.lanes();
        std::memcpy (lanes + 2 * k, &both, 2 * sizeof (float));
    }

    VELL_ALWAYS_INLINE void setTwoFrames (int k, FloatPair value) noexcept { simde_mm_storeu_ps (lanes + 2 * k, value.lanes()); }
};

// Frames k and k + 1 of a per-frame amount, each in its frame's two lanes.
VELL_ALWAYS_INLINE FloatPair amountOfTwoFrames (float first, float second) noexcept
{
    return FloatPair (simde_mm_setr_ps (first, first, second, second));
}

VELL_ALWAYS_INLINE FloatPair amountOfTwoFrames (const float* amounts, int k) noexcept
{
    return amountOfTwoFrames (amounts[k], amounts[k + 1]);
}

// Frame k of the run's input, and of the output.
template <int numChannels>
VELL_ALWAYS_INLINE FloatPair inputFrame (const LiftRun& run, int k) noexcept
{
    return { run.input[0][k], numChannels == 2 ? run.input[1][k] : 0.0f };
}

template <int numChannels>
VELL_ALWAYS_INLINE void writeFrame (LiftRunOutput& output, int k, FloatPair frame) noexcept
{
    output.sample[0][k] = frame.lane0();
    if constexpr (numChannels == 2)
        output.sample[1][k] = frame.lane1();
}

// The larger |wet| of the frame's channels, from 0 up.
// Worked out in lane 0 of the pair itself (std::max (std::max (0, |wet 0|), |wet 1|)): a float
// taken out of the register for the scalar max would travel through a general-purpose one.
template <int numChannels>
VELL_ALWAYS_INLINE float ambiencePeakOf (FloatPair wet) noexcept
{
    const FloatPair level = abs (wet);
    const FloatPair peak = max (FloatPair (0.0f), level);
    if constexpr (numChannels == 1)
        return peak.lane0();

    const FloatPair secondChannel (simde_mm_shuffle_ps (level.lanes(), level.lanes(), SIMDE_MM_SHUFFLE (1, 1, 1, 1)));
    return max (peak, secondChannel).lane0();
}

} // namespace vell
