#pragma once

#include <string>

namespace vell::render
{

// The system's own words for an errno value, as a message continues them: "permission denied",
// "read-only file system", "no space left on device".
std::string systemReason (int errorNumber);

} // namespace vell::render
