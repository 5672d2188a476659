#pragma once

namespace vell
{

// Linear per-sample smoother. Audio thread only; no allocation. The last step lands on the
// target exactly, so a ramp towards 0 ends at 0 and stages can test for silence with ==.
struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int remaining = 0;

    void setTarget (float value, int lengthInSamples) noexcept
    {
        if (value == target)
            return;

        target = value;

        if (value == current)
        {
            remaining = 0;
            return;
        }

        remaining = lengthInSamples;
        step = (value - current) / (float) lengthInSamples;
    }

    float advance() noexcept
    {
        if (remaining > 0)
        {
            --remaining;
            current = remaining == 0 ? target : current + step;
        }
        return current;
    }

    void jump (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    bool isIdle() const noexcept { return remaining == 0; }
    bool isIdleAt (float value) const noexcept { return remaining == 0 && current == value; }
};

} // namespace vell
