#pragma once

namespace vell
{

// A Lift style is the voice the Lift stage plays; its number is the voice's place in the style
// table (LiftStyle.h), which checks that these names stand where they say. A style without a
// name here is still a style: only the ones code refers to by name are listed.
enum class LiftStyle : int
{
    classic,
    air,
    spiral,
    surge,
    ascend,
    bloom
};

} // namespace vell
