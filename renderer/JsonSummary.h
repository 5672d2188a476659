#pragma once

#include "RenderReport.h"

#include <string>

namespace vell::render
{

// The summary's figures as one line of JSON, for scripts: levels in dB rounded to hundredths,
// loudness to tenths as the words print them, silence (-inf) as null. The README lists the fields.
std::string summariseAsJson (const RenderReport& report, const std::string& inputPath, const std::string& outputPath);

} // namespace vell::render
