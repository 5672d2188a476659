#pragma once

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

private:
    std::vector<float> buffer;
    int size = 0;
    int writePos = 0;
    int filled = 0;
};

} // namespace vell
