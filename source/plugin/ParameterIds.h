#pragma once

#include "engine/ParameterTable.h"

namespace vell::ids
{

// Parameter IDs by name, for the framework's calls that take one; the table holds them.
inline constexpr const char* mass = specOf (Parameter::mass).id.data();
inline constexpr const char* lift = specOf (Parameter::lift).id.data();
inline constexpr const char* massTone = specOf (Parameter::massTone).id.data();
inline constexpr const char* massDrive = specOf (Parameter::massDrive).id.data();
inline constexpr const char* liftProfile = specOf (Parameter::liftProfile).id.data();
inline constexpr const char* liftAscend = specOf (Parameter::liftAscend).id.data();
inline constexpr const char* massVoicing = specOf (Parameter::massVoicing).id.data();
inline constexpr const char* liftBloom = specOf (Parameter::liftBloom).id.data();

} // namespace vell::ids
