// The project's raw VST3 test host: loads the VST3 module as a host on the platform does
// (LoadLibrary and InitDll on Windows, dlopen and ModuleEntry on Linux, then GetPluginFactory)
// and checks it, renders files through it, and compares renders. Runs on Windows, under Wine,
// or natively on Linux.
#include "ModuleChecks.h"
#include "ModuleRender.h"
#include "OutputComparison.h"
#include "PluginModule.h"
#include "TestSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace vell::host;

// main prints this after a UsageError. The defaults named here repeat those set in RenderSettings
// and compare(), so a change there needs one here too.
constexpr const char* usage =
    "usage: tavorn-vst3-host check BUNDLE\n"
    "       tavorn-vst3-host make-input OUT [--seconds S] [--rate HZ]\n"
    "       tavorn-vst3-host render BUNDLE IN OUT [--mass V] [--lift V] [--style S] [--block N]\n"
    "       tavorn-vst3-host compare A B [--tolerance T] [--floor F]\n"
    "\n"
    "BUNDLE is the \"Vellurant TAVORN.vst3\" folder. Audio files are 32-bit float WAV.\n"
    "render applies its settings from the first sample on, as tavorn-render does, with the\n"
    "same defaults (Lift style bloom, blocks of 512); --style is classic, air, spiral, surge,\n"
    "ascend or bloom. compare fails when the largest difference exceeds the tolerance\n"
    "(default 0: the same bits), leaving out samples where both files are below the floor in\n"
    "magnitude (default 1e-30, where flushing denormals to zero may differ).\n";

// A type of its own lets main add the usage text to mistakes on the command line, and leave it out
// for failures such as an unreadable file.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The options after the positional arguments, as name/value pairs.
class Options
{
public:
    // Takes the arguments two at a time. The value is not inspected here, so a negative number
    // such as "--lift -3" is accepted, and so is a value that itself begins with "--". A name left
    // without a value throws.
    Options (const std::vector<std::string>& arguments, std::size_t first)
    {
        for (std::size_t i = first; i < arguments.size(); i += 2)
        {
            if (arguments[i].rfind ("--", 0) != 0 || i + 1 >= arguments.size())
                throw UsageError ("expected an option with a value at '" + arguments[i] + "'");
            pairs.emplace_back (arguments[i], arguments[i + 1]);
        }
    }

    // An absent option leaves target alone, so callers put the default there first. The loop runs
    // to the end, so the last of several equal options wins, though each of them must parse.
    template <typename Number>
    void read (const char* name, Number& target) const
    {
        for (const auto& [option, value] : pairs)
        {
            if (option != name)
                continue;
            char* end = nullptr;
            const double parsed = std::strtod (value.c_str(), &end);
            // Refuses empty text, trailing characters and non-finite values: "12x" stops at the x,
            // and "inf" parses but is not finite.
            if (end == value.c_str() || *end != 0 || ! std::isfinite (parsed))
                throw UsageError (std::string (name) + " needs a number, not '" + value + "'");
            // Parsing is always done as double, so an integer target loses its fraction: "--block
            // 512.9" becomes 512.
            target = (Number) parsed;
        }
    }

    void read (const char* name, std::string& target) const
    {
        for (const auto& [option, value] : pairs)
            if (option == name)
                target = value;
    }

    // read() ignores names it was not asked for, so without this call a misspelt option would
    // silently leave the default in force.
    void rejectOthers (std::initializer_list<const char*> known) const
    {
        for (const auto& [option, value] : pairs)
            if (std::find_if (known.begin(), known.end(), [&] (const char* k) { return option == k; }) == known.end())
                throw UsageError ("unknown option " + option);
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs;
};

void needArguments (const std::vector<std::string>& arguments, std::size_t count)
{
    // The count includes the command word in arguments[0], so render with its three paths needs 4.
    // The commands index arguments directly and rely on this check coming first.
    if (arguments.size() < count)
        throw UsageError ("missing arguments");
}

int makeInput (const std::vector<std::string>& arguments)
{
    needArguments (arguments, 2);
    Options options (arguments, 2);
    options.rejectOthers ({ "--seconds", "--rate" });
    double seconds = 4.0, rate = 48000.0;
    options.read ("--seconds", seconds);
    options.read ("--rate", rate);
    // Has to precede makeTestSignal, which divides by both values.
    if (! (seconds > 0.0 && rate >= 8000.0))
        throw UsageError ("--seconds must be positive and --rate at least 8000");
    writeFloatWav (arguments[1], makeTestSignal (rate, seconds));
    return 0;
}

int render (const std::vector<std::string>& arguments)
{
    needArguments (arguments, 4);
    Options options (arguments, 4);
    options.rejectOthers ({ "--mass", "--lift", "--style", "--block" });
    RenderSettings settings;
    options.read ("--mass", settings.mass);
    options.read ("--lift", settings.lift);
    options.read ("--style", settings.style);
    options.read ("--block", settings.blockSize);
    if (settings.blockSize < 1 || settings.blockSize > 65536)
        throw UsageError ("--block must lie in 1..65536");

    // The input is read and checked before the module is loaded, so a bad file is reported without
    // running any plug-in code.
    const auto input = readFloatWav (arguments[2]);
    if (input.numChannels() > 2)
        throw std::runtime_error (arguments[2] + " has more than two channels");

    // Declared before host, so it is destroyed after it: the library stays mapped until the host's
    // objects are gone.
    PluginModule module (arguments[1]);
    HostApplication host;
    const auto output = renderWithSettings (module.factory(), host, input, settings);
    writeFloatWav (arguments[3], output);
    std::printf ("rendered %lld frames x %d channels (mass %g, lift %g, style %s, blocks of %d)\n",
                 output.numFrames(), output.numChannels(), settings.mass, settings.lift, settings.style.c_str(), settings.blockSize);
    return 0;
}

int compare (const std::vector<std::string>& arguments)
{
    needArguments (arguments, 3);
    Options options (arguments, 3);
    options.rejectOthers ({ "--tolerance", "--floor" });
    double tolerance = 0.0;
    double floor = 1.0e-30;
    options.read ("--tolerance", tolerance);
    options.read ("--floor", floor);

    const auto a = readFloatWav (arguments[1]);
    const auto b = readFloatWav (arguments[2]);
    const auto result = compareOutputs (a, b, floor);

    std::printf ("  frames %lld / %lld, channels %d / %d, rate %g / %g\n", a.numFrames(), b.numFrames(),
                 a.numChannels(), b.numChannels(), a.sampleRate, b.sampleRate);
    std::printf ("  peaks %.6f / %.6f\n", result.peakA, result.peakB);
    // Zero is handled apart because its logarithm is not finite. Otherwise the level is relative
    // to 1.0, so a difference of 0.001 prints as -60 dBFS. The time is computed with the first
    // file's rate, held to at least 1 to avoid a division by zero.
    if (result.largestDifference == 0.0)
        std::printf ("  largest difference 0: identical\n");
    else
        std::printf ("  largest difference %.3g (%.1f dBFS) at channel %d, frame %lld (%.4f s)\n", result.largestDifference,
                     20.0 * std::log10 (result.largestDifference), result.channelOfLargest, result.frameOfLargest,
                     (double) result.frameOfLargest / std::max (a.sampleRate, 1.0));
    std::printf ("  RMS difference %.3g; %lld of %lld samples identical, %lld differ only below %.3g\n",
                 result.rmsDifference, result.identicalSamples, result.totalSamples, result.differencesBelowFloor, floor);

    // The limit is inclusive, which is what lets the default tolerance of 0 pass. Files of
    // different shape fail whatever the tolerance.
    const bool passed = result.sameShape && result.largestDifference <= tolerance;
    std::printf ("  %s (tolerance %.3g%s)\n", passed ? "within tolerance" : "DIFFERENT", tolerance,
                 result.sameShape ? "" : "; the files differ in shape");
    return passed ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // The program's name is left out, so arguments[0] is the command and its operands start at 1.
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    try
    {
        const std::string command = arguments.empty() ? "" : arguments[0];
        if (command == "check")
        {
            needArguments (arguments, 2);
            // Exit status 1 means that the checks or the comparison ran and failed. Errors that
            // prevent a verdict give 2.
            return runModuleChecks (arguments[1]) == 0 ? 0 : 1;
        }
        if (command == "make-input")
            return makeInput (arguments);
        if (command == "render")
            return render (arguments);
        if (command == "compare")
            return compare (arguments);
        throw UsageError (command.empty() ? "no command" : "unknown command " + command);
    }
    catch (const UsageError& error)
    {
        // This handler must stand before the one for std::exception, which would otherwise catch
        // UsageError as well.
        std::fprintf (stderr, "error: %s\n\n%s", error.what(), usage);
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "error: %s\n", error.what());
        return 2;
    }
}
