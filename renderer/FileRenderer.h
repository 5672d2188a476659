#pragma once

#include "RenderOptions.h"
#include "RenderReport.h"

#include <functional>
#include <string>
#include <variant>

namespace vell::render
{

// Called now and then with the share of the work done, 0..1.
using ProgressCallback = std::function<void (double)>;

// Runs one TavornProcessor over the input file exactly as a host would (bus layout to match
// the file, prepareToPlay, block after block of processBlock, then the tail with silence in;
// ramps move the parameters at every control point) and writes the output file, and the state
// and report picture when asked. Every file is checked before anything is written, and none is
// ever the input; each appears under its name only once complete (see OutputFile), so a failed
// run leaves any earlier file of that name alone. Either the report, or one line naming what
// went wrong.
//
// Needs JUCE's message manager to exist (the parameter state starts a timer).
std::variant<RenderReport, std::string> renderFile (const RenderOptions& options,
                                                    const ProgressCallback& onProgress = {});

} // namespace vell::render
