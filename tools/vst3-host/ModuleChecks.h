#pragma once

#include <string>

namespace vell::host
{

// Loads the bundle as a host on this platform does and checks what such a host sees of it: entry points,
// class factory, buses and layouts, parameters, saved state, processing, editor. Prints one
// line per check; returns the number of failed checks.
int runModuleChecks (const std::string& bundlePath);

} // namespace vell::host
