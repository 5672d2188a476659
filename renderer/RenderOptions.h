#pragma once

#include "AutomationCurve.h"
#include "OutputFormat.h"
#include "engine/ParameterTable.h"
#include "lift/LiftVoiceCatalogue.h"

#include <array>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vell::render
{

// The editor's one Lift style selector: a profile, or the Ascend or Bloom voice.
using vell::LiftStyle;

// One run of the renderer. Settings left empty keep what the processor holds: its defaults,
// or the values of the loaded state.
struct RenderOptions
{
    bool showUsage = false;   // --help: nothing else is looked at
    bool showVersion = false; // --version: nothing else is looked at

    std::string inputPath;
    std::string outputPath;
    Container container = Container::wav; // from OUT's extension, or --out-format in a batch

    // The parameters given as options of their own (--mass, --voicing, ...), in their own units;
    // a choice by its position.
    std::array<std::optional<float>, numParameters> settings;
    std::optional<LiftStyle> style; // sets the three style parameters as the editor's selector does

    std::optional<AutomationCurve> massRamp;
    std::optional<AutomationCurve> liftRamp;

    int blockSize = 512;
    std::optional<SampleFormat> format; // empty: the container's own (float for WAV, else pcm24)
    bool dither = true;                 // TPDF dither on 16-bit output
    bool allowTruncated = false;        // render what a cut-off file holds instead of refusing
    bool quiet = false;                 // --quiet: errors only
    bool json = false;                  // --json: the summary as one line of JSON instead of words

    std::string statePath;     // empty: start from the defaults
    std::string saveStatePath; // empty: do not save
    std::string reportPath;    // empty: no picture
    bool reportBesideOutput = false; // --report without a file: OUT's name with .png (each file's, in a batch)

    // A batch (--out-dir): every input rendered into the folder under its own name.
    std::string outputDirectory; // empty: one IN, one OUT
    std::vector<std::string> batchInputs;
    int jobs = 0; // files at a time; 0: one per core
    std::vector<std::string> perFileArguments; // the options given, as each file's render takes them

    std::optional<float>& operator[] (Parameter parameter) noexcept { return settings[(std::size_t) parameter]; }
    const std::optional<float>& operator[] (Parameter parameter) const noexcept { return settings[(std::size_t) parameter]; }

    bool isBatch() const noexcept { return ! outputDirectory.empty(); }
    SampleFormat sampleFormat() const noexcept { return format.value_or (defaultFormatFor (container)); }
};

// Ramps are read at fixed points counted from the file's start, whatever the block size, so a
// render with ramps comes out the same bit for bit for every --block.
inline constexpr int controlIntervalFrames = 32;

inline constexpr int largestJobCount = 64;

inline constexpr int smallestBlockSize = 1;
inline constexpr int largestBlockSize = 65536;

// The arguments after the program name. Pure: either the options, or one line naming what is
// wrong (without the program name in front). Never exits or prints. "--" ends the options: what
// follows is a file whatever it looks like.
std::variant<RenderOptions, std::string> parseCommandLine (const std::vector<std::string>& arguments);

// The text --help prints.
std::string usageText();

// The line --version prints: the program, the product and its version.
std::string versionText();

// How the program ends, as scripts tell the cases apart (the convention of getopt-style tools).
namespace exitStatus
{
    inline constexpr int done = 0;
    inline constexpr int failed = 1; // a file could not be read, written or rendered
    inline constexpr int misused = 2; // the command line is wrong, or a terminal stands where audio goes
}

} // namespace vell::render
