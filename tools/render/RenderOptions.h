#pragma once

#include "AutomationCurve.h"
#include "lift/LiftStyle.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vell::render
{

// The editor's one Lift style selector: a profile, or the Ascend or Bloom voice.
using vell::LiftStyle;

enum class Voicing
{
    tilt,
    focus
};

enum class SampleFormat
{
    float32,
    pcm24
};

// One run of the renderer. Settings left empty keep what the processor holds: its defaults,
// or the values of the loaded state.
struct RenderOptions
{
    bool showUsage = false; // --help: nothing else is looked at

    std::string inputPath;
    std::string outputPath;

    std::optional<float> mass;
    std::optional<float> lift;
    std::optional<float> tone;
    std::optional<float> drive; // dB
    std::optional<LiftStyle> style;
    std::optional<Voicing> voicing;

    std::optional<AutomationCurve> massRamp;
    std::optional<AutomationCurve> liftRamp;

    int blockSize = 512;
    SampleFormat format = SampleFormat::float32;

    std::string statePath;     // empty: start from the defaults
    std::string saveStatePath; // empty: do not save
};

inline constexpr int smallestBlockSize = 1;
inline constexpr int largestBlockSize = 65536;

// The arguments after the program name. Pure: either the options, or one line naming what is
// wrong (without the program name in front). Never exits or prints.
std::variant<RenderOptions, std::string> parseCommandLine (const std::vector<std::string>& arguments);

// The text --help prints.
std::string usageText();

} // namespace vell::render
