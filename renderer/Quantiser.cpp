/*
 * Scales float samples to integer steps, optionally adds dither, rounds, clamps and shifts the
 * result to the top of 32 bits.
 */
#include "Quantiser.h"

#include <cmath>

namespace vell::render
{

namespace
{
    constexpr std::uint32_t ditherSeed = 0x7a0b1c;
}

// 16 bits give a shift of 16, a scale of 32768 and a range of -32768..32767.
Quantiser::Quantiser (int bitsPerSample, bool dither, int channel)
    : shift (32 - bitsPerSample),
      scale (std::ldexp (1.0, bitsPerSample - 1)),
      largest ((std::int64_t { 1 } << (bitsPerSample - 1)) - 1),
      smallest (-(std::int64_t { 1 } << (bitsPerSample - 1))),
      dithering (dither),
      random (ditherSeed + (std::uint32_t) channel)
{
}

float Quantiser::nextDither() noexcept
{
    // The difference of two uniform values: a triangle from -1 to 1 step.
    constexpr double unit = 1.0 / 4294967296.0;
    return (float) ((double) random() * unit - (double) random() * unit);
}

std::int32_t Quantiser::operator() (float sample) noexcept
{
    double steps = (double) sample * scale;
    if (dithering)
        steps += nextDither();

    auto value = (std::int64_t) std::llround (steps);
    // 1.0 at 16 bits is 32768 steps, one too many: it is held at 32767 and counted.
    if (value > largest || value < smallest)
    {
        ++clipped;
        value = value > largest ? largest : smallest;
    }
    return (std::int32_t) (std::uint32_t) ((std::uint64_t) value << shift);
}

} // namespace vell::render
