/*
 * Runs one invocation of the tool from arguments to exit status. The arguments are parsed first,
 * then terminals are refused as audio ends, then a batch goes to renderBatch and a single render
 * to renderFile, whose report is printed as JSON or text. Which stream gets the summary is settled
 * before rendering, because the render itself may occupy standard output.
 */
#include "RenderCommand.h"

#include "BatchRender.h"
#include "FileRenderer.h"
#include "JsonSummary.h"
#include "OutputFile.h"
#include "ProgressBar.h"

#include <unistd.h>

namespace vell::render
{
namespace
{
    constexpr const char* programName = "tavorn-render";

    int fail (std::ostream& err, const std::string& problem, int status = exitStatus::failed)
    {
        err << programName << ": " << problem << "\n";
        return status;
    }

    // Audio is not for reading off or typing into a terminal: a stream tool that meets one
    // there says so rather than fill the screen with bytes or wait without a word.
    std::optional<std::string> terminalInTheWay (const RenderOptions& options)
    {
        if (options.isBatch())
            return std::nullopt;
        // Only the literal "-" is tested; a terminal device given by name passes.
        if (options.inputPath == "-" && ::isatty (STDIN_FILENO))
            return std::string ("IN '-' is a terminal; give a file, or pipe audio in (... | tavorn-render - OUT)");
        for (const auto& [what, path] : { std::pair<std::string, std::string> { "OUT", options.outputPath },
                                          { "--save-state", options.saveStatePath },
                                          { "--report", options.reportPath } })
            if (path == "-" && ::isatty (STDOUT_FILENO))
                return what + " '-' is a terminal; redirect standard output (> FILE, | ...) or name a file";
        return std::nullopt;
    }
} // namespace

int runRenderCommand (const std::vector<std::string>& arguments, std::ostream& standardOut, std::ostream& err,
                      bool showProgress, const std::string& program)
{
    const auto parsed = parseCommandLine (arguments);
    // Misuse and failure have separate statuses: a command line that cannot be parsed returns
    // misused, a render that fails returns failed.
    if (const auto* problem = std::get_if<std::string> (&parsed))
        return fail (err, *problem, exitStatus::misused);

    const auto& options = std::get<RenderOptions> (parsed);
    // Answered before the terminal checks, so help works without any files.
    if (options.showUsage || options.showVersion)
    {
        standardOut << (options.showUsage ? usageText() : versionText());
        return 0;
    }

    if (auto problem = terminalInTheWay (options))
        return fail (err, *problem, exitStatus::misused);

    // Standard output may be the render itself, its state or its picture; then the words go beside it.
    const bool standardOutputTaken = ! options.isBatch()
                                     && (carriesStandardOutput (options.outputPath) || options.saveStatePath == "-"
                                         || options.reportPath == "-");
    auto& out = standardOutputTaken ? err : standardOut;
    showProgress = showProgress && ! options.quiet && ! options.json;

    if (options.isBatch())
    {
        // Each file is rendered by a new run of this program, so its path is required.
        if (program.empty())
            return fail (err, "--out-dir needs the program's own path to start each render");
        return renderBatch (options, program, out, err, showProgress);
    }

    ProgressBar bar (err);
    ProgressCallback onProgress = progressForBatch();
    // The callback holds a reference to bar, which is declared first and outlives the render.
    if (showProgress)
        onProgress = [&bar] (double done) { bar.show (done); };

    const auto rendered = renderFile (options, onProgress);
    // Ends the bar's line before any message is printed; it writes nothing when no bar was drawn.
    bar.finish();

    if (const auto* problem = std::get_if<std::string> (&rendered))
        return fail (err, *problem);

    const auto& report = std::get<RenderReport> (rendered);
    // Tested before quiet, so --json with --quiet still prints its line. Warnings are not printed
    // as text on this route.
    if (options.json)
    {
        out << summariseAsJson (report, options.inputPath, options.outputPath) << std::flush;
        return exitStatus::done;
    }
    if (options.quiet)
        return exitStatus::done;

    // Warnings go to err, so they stay out of the summary when standard output is redirected.
    for (const auto& warning : report.warnings)
        err << programName << ": warning: " << warning << "\n";
    out << options.inputPath << " -> " << options.outputPath << "\n" << summarise (report);
    return exitStatus::done;
}

} // namespace vell::render
