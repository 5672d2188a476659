#pragma once

#include "ParameterTable.h"

#include <string>

namespace vell
{

// A parameter's value, in its own units, as text for a user: the same text in the plug-in's
// hosts, its editor, the renderer and the page. Numbers always use a point and no grouping,
// whatever the user's locale. A value no parameter can hold (NaN among them) reads as 0, as the
// sound treats it.
std::string textOf (TextForm form, float value);
std::string textOf (const ParameterSpec& spec, float value);

} // namespace vell
