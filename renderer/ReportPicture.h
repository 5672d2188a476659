#pragma once

#include "OutputFile.h"
#include "RenderReport.h"
#include "RenderTimeline.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

namespace vell::render
{

// The picture --report writes: input and output level envelopes, the Mass gain reduction, and
// the Lift high-pass corner and ambience level over time, on time and level axes, in the
// plug-in's palette. Drawn by the software renderer, so no display is needed.
juce::Image drawReportPicture (const RenderTimeline& timeline, const RenderReport& report);

// Draws it and writes it as PNG, or names what went wrong.
std::optional<std::string> writeReportPicture (OutputFile& file, const RenderTimeline& timeline, const RenderReport& report);

} // namespace vell::render
