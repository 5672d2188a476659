#pragma once

#include "dsp/AlwaysInline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vell
{

// A fixed delay used by every Lift voice. Voices read the full-length output first, then write,
// so a line of N samples delays its input by exactly N frames.
//
// Latency: its own length. Allocates only in resize (prepare). read, write and clear are
// audio-thread safe and O(1): clearing resets the position and a fill count, and the fill
// count keeps whatever stale samples remain in the buffer from ever being heard.
// A line that was never resized must not be read or written.
class DelayLine
{
public:
    // Lengths are rounded in double precision and never shorter than one sample.
    static int lengthForSeconds (double sampleRate, double seconds) noexcept
    {
        return (int) std::max (1L, std::lround (sampleRate * seconds));
    }

    // New elements are zero; existing samples stay (hidden by the fill count after clear).
    void resize (int numSamples)
    {
        size = std::max (1, numSamples);
        buffer.resize ((size_t) size, 0.0f);
        clear();
    }

    void resizeForSeconds (double sampleRate, double seconds)
    {
        resize (lengthForSeconds (sampleRate, seconds));
    }

    void clear() noexcept
    {
        writePos = 0;
        filled = 0;
    }

    int length() const noexcept { return size; }

    float read() const noexcept
    {
        return filled == size ? buffer[(size_t) writePos] : 0.0f;
    }

    void write (float value) noexcept
    {
        buffer[(size_t) writePos] = value;

        if (++writePos == size)
            writePos = 0;

        if (filled < size)
            ++filled;
    }

    // Whether every sample it reads now is one written to it (none is left over from before
    // the last clear); once filled, a line stays filled until it is cleared.
    bool isFilled() const noexcept { return filled == size; }

    template <bool knownFilled = false>
    class Cursor;

private:
    std::vector<float> buffer;
    int size = 0;
    int writePos = 0;
    int filled = 0;
};

// The line over one run of frames, frame by frame: read then write, with the meaning of the
// line's own read and write, but with the position and the fill in local variables the
// compiler keeps in registers for the run instead of in the line. The line takes them back
// when the cursor goes. While a cursor lives, nothing else may read or write its line. A cursor
// made knownFilled for a line that isFilled skips the fill count, which then has nothing to do.
template <bool knownFilled>
class DelayLine::Cursor
{
public:
    explicit Cursor (DelayLine& delayLine) noexcept
        : line (delayLine), data (delayLine.buffer.data()), size (delayLine.size), position (delayLine.writePos),
          unfilled (delayLine.size - delayLine.filled)
    {
    }

    Cursor (const Cursor&) = delete;
    Cursor& operator= (const Cursor&) = delete;

    ~Cursor()
    {
        line.writePos = position;
        line.filled = size - unfilled;
    }

    // The sample written one line length ago, or silence while the line has not yet filled.
    VELL_ALWAYS_INLINE float read() const noexcept
    {
        if constexpr (knownFilled)
            return data[position];
        else
            return unfilled == 0 ? data[position] : 0.0f;
    }

    VELL_ALWAYS_INLINE void write (float value) noexcept
    {
        data[position] = value;
        if (++position == size)
            position = 0;
        if constexpr (! knownFilled)
            if (unfilled > 0)
                --unfilled;
    }

private:
    DelayLine& line;
    float* data;
    int size;
    int position;
    int unfilled; // writes still to come before the line has filled
};

} // namespace vell
