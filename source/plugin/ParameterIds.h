#pragma once

namespace vell::ids
{

// Parameter IDs: hosts and saved projects store these, so they never change.
inline constexpr const char* mass = "mass";
inline constexpr const char* lift = "lift";
inline constexpr const char* massTone = "massTone";
inline constexpr const char* massDrive = "massDrive";
inline constexpr const char* liftProfile = "liftProfile";
inline constexpr const char* liftAscend = "liftAscend";
inline constexpr const char* massVoicing = "massVoicing";
inline constexpr const char* liftBloom = "liftBloom";

} // namespace vell::ids
