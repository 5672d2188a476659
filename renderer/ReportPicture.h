#pragma once

#include "OutputFile.h"
#include "RenderReport.h"
#include "RenderTimeline.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

namespace vell::render
{

// What the picture says the render was: "in.wav -> out.wav" and the settings as given.
struct ReportCaption
{
    std::string files;
    std::string settings; // empty: none given
};

// The picture --report writes: the files, settings and loudness figures on top; input (dashed)
// and output level envelopes with marks where the output goes over full scale, the Mass gain
// reduction, and the Lift high-pass corner and ambience level over time, on a time axis marked
// in clock steps, in the plug-in's palette. Drawn by the software renderer, so no display is
// needed.
juce::Image drawReportPicture (const RenderTimeline& timeline, const RenderReport& report, const ReportCaption& caption);

// The time between marks on the picture's time axis for a render of `seconds`: about ten
// marks, in steps a clock reads (1, 2 or 5 tenths or seconds, 10, 15 and 30 s, minutes, 5, 10,
// 15 and 30 minutes, hours).
double timeMarkStep (double seconds);

// Draws it and writes it as PNG, or names what went wrong.
std::optional<std::string> writeReportPicture (OutputFile& file, const RenderTimeline& timeline, const RenderReport& report,
                                               const ReportCaption& caption);

} // namespace vell::render
