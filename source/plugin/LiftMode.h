#pragma once

namespace vell
{

// The engine's Lift voice, 0..5, from the three style parameters: Ascend wins over everything,
// Bloom only applies to the Classic profile.
enum LiftMode
{
    classicMode = 0,
    airMode = 1,
    spiralMode = 2,
    surgeMode = 3,
    ascendMode = 4,
    bloomMode = 5
};

constexpr int liftModeFor (int profileIndex, bool ascend, bool bloom) noexcept
{
    if (ascend)
        return ascendMode;
    if (profileIndex == 0 && bloom)
        return bloomMode;
    return profileIndex;
}

} // namespace vell
