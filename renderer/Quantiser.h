#pragma once

#include <cstdint>
#include <random>

namespace vell::render
{

// Float samples to integers of a given width, left-justified in 32 bits as the framework's
// writers take them: rounded to the nearest step, with TPDF dither of one step either side
// when asked, and held at full scale where they would go beyond it (counted, so the summary
// can say so). The dither is seeded per channel, so the same render gives the same file.
class Quantiser
{
public:
    Quantiser (int bitsPerSample, bool dither, int channel);

    std::int32_t operator() (float sample) noexcept;

    std::int64_t clippedSamples() const noexcept { return clipped; }

private:
    float nextDither() noexcept;

    const int shift;          // 32 - bits
    const double scale;       // steps per unit: 2^(bits-1)
    const std::int64_t largest, smallest;
    const bool dithering;
    std::mt19937 random;      // its sequence is fixed by the standard, unlike the distributions'
    std::int64_t clipped = 0;
};

} // namespace vell::render
