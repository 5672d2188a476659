#pragma once

#include "RenderOptions.h"
#include "plugin/TavornProcessor.h"

#include <optional>
#include <string>

namespace vell::render
{

// Everything the renderer sets on the processor goes through the parameters, the way a host's
// automation does: setValueNotifyingHost with the normalised value. Message-thread calls, made
// between blocks.

// Loads a saved state file into the processor. Unlike the processor, which silently ignores
// bytes it cannot read, the tool reports them: a wrong --state file is a mistake worth a word.
std::optional<std::string> loadStateFile (TavornProcessor& processor, const juce::File& file);

// The fixed settings of the command line, over whatever the processor holds.
void applySettings (TavornProcessor& processor, const RenderOptions& options);

// The ramps' values at this time; called at every control point (controlIntervalFrames).
void applyAutomation (TavornProcessor& processor, const RenderOptions& options, double seconds);

} // namespace vell::render
