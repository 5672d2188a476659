// Fuzz target: the renderer's command line and automation ramps. The input is a command line,
// one argument per line. Whatever it says, the parser either names a mistake or returns options
// that hold only what the renderer can use: amounts within their ranges, a block size it
// supports, ramps whose times rise and whose values stay within range at every moment, a file
// type OUT's name asks for that holds the sample format, a batch that writes no single file.
#include "FuzzCheck.h"

#include "renderer/RenderOptions.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using vell::fuzz::require;
using namespace vell::render;
using namespace vell;

std::vector<std::string> argumentsFrom (std::string_view text)
{
    std::vector<std::string> arguments;
    for (;;)
    {
        const auto end = text.find ('\n');
        arguments.emplace_back (text.substr (0, end));
        if (end == std::string_view::npos)
            return arguments;
        text.remove_prefix (end + 1);
    }
}

void checkAmount (const std::optional<float>& amount, ParameterRange range)
{
    if (amount)
        require (std::isfinite (*amount) && range.contains (*amount), "a fixed amount is within its range");
}

void checkCurve (const AutomationCurve& curve, ParameterRange range)
{
    const auto& points = curve.getPoints();
    require (! points.empty(), "a ramp has points");

    for (size_t i = 0; i < points.size(); ++i)
    {
        require (std::isfinite (points[i].seconds) && points[i].seconds >= 0.0, "ramp times are finite and not negative");
        require (range.contains (points[i].value), "ramp values are within range");
        if (i > 0)
            require (points[i].seconds > points[i - 1].seconds, "ramp times rise");
    }

    // Before, at, between and after the points, as the renderer asks at each block.
    const double last = points.back().seconds;
    for (int k = -2; k <= 66; ++k)
    {
        const double seconds = last * (double) k / 64.0 + (k < 0 ? (double) k : 0.0);
        const float value = curve.valueAt (seconds);
        require (std::isfinite (value) && range.contains (value), "a ramp stays within range at every moment");
    }
    for (const auto& point : points)
        require (curve.valueAt (point.seconds) == point.value, "a ramp passes through its points");
}

void checkOptions (const RenderOptions& options)
{
    if (options.showUsage || options.showVersion)
        return; // nothing else is looked at

    if (options.isBatch())
    {
        require (! options.batchInputs.empty(), "a batch has inputs");
        require (options.saveStatePath.empty() && options.reportPath.empty(), "a batch writes no single state or picture");
        require (options.jobs >= 0 && options.jobs <= largestJobCount, "the job count is supported");
    }
    else
    {
        require (! options.inputPath.empty() && ! options.outputPath.empty(), "both files are named");
        require (containerForPath (options.outputPath) == options.container, "OUT's extension picks the file type");
    }
    require (containerHolds (options.container, options.sampleFormat()), "the file type holds the sample format");
    require (options.blockSize >= smallestBlockSize && options.blockSize <= largestBlockSize, "the block size is supported");
    for (const auto& spec : parameterTable)
    {
        checkAmount (options[spec.parameter], rangeOf (spec.parameter));
        if (spec.kind != ParameterKind::continuous && options[spec.parameter])
            require (*options[spec.parameter] == std::nearbyint (*options[spec.parameter]), "a choice is a whole item");
    }
    require (! (options[Parameter::mass] && options.massRamp) && ! (options[Parameter::lift] && options.liftRamp),
             "a fixed value and a ramp never fight");
    if (options.massRamp)
        checkCurve (*options.massRamp, massRange);
    if (options.liftRamp)
        checkCurve (*options.liftRamp, liftRange);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    const auto parsed = parseCommandLine (argumentsFrom (text));
    if (const auto* options = std::get_if<RenderOptions> (&parsed))
        checkOptions (*options);
    else
        require (! std::get<std::string> (parsed).empty(), "a refusal names the mistake");

    // The whole input as one ramp too, the way --lift-ramp reads its value.
    const auto curve = parseAutomationCurve ("--lift-ramp", text, liftRange);
    if (const auto* parsedCurve = std::get_if<AutomationCurve> (&curve))
        checkCurve (*parsedCurve, liftRange);

    return 0;
}
