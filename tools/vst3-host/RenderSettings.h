#pragma once

#include <string>

namespace vell::host
{

// What one render sets before its first sample, in the words of the project's renderer
// (tavorn-render), so that the two can be given the same command-line options.
struct RenderSettings
{
    float mass = 0.0f;
    float lift = 0.0f;
    std::string style = "bloom"; // classic, air, spiral, surge, ascend or bloom
    int blockSize = 512;
};

} // namespace vell::host
