#include "RenderCommand.h"

#include "BatchRender.h"
#include "FileRenderer.h"
#include "OutputFile.h"
#include "ProgressBar.h"

namespace vell::render
{
namespace
{
    constexpr const char* programName = "tavorn-render";

    int fail (std::ostream& err, const std::string& problem)
    {
        err << programName << ": " << problem << "\n";
        return 1;
    }
} // namespace

int runRenderCommand (const std::vector<std::string>& arguments, std::ostream& standardOut, std::ostream& err,
                      bool showProgress, const std::string& program)
{
    const auto parsed = parseCommandLine (arguments);
    if (const auto* problem = std::get_if<std::string> (&parsed))
        return fail (err, *problem);

    const auto& options = std::get<RenderOptions> (parsed);
    if (options.showUsage || options.showVersion)
    {
        standardOut << (options.showUsage ? usageText() : versionText());
        return 0;
    }

    // Standard output may be the render itself; then the words go beside it.
    auto& out = ! options.isBatch() && carriesStandardOutput (options.outputPath) ? err : standardOut;

    if (options.isBatch())
    {
        if (program.empty())
            return fail (err, "--out-dir needs the program's own path to start each render");
        return renderBatch (options, program, out, err, showProgress);
    }

    ProgressBar bar (err);
    ProgressCallback onProgress = progressForBatch();
    if (showProgress)
        onProgress = [&bar] (double done) { bar.show (done); };

    const auto rendered = renderFile (options, onProgress);
    bar.finish();

    if (const auto* problem = std::get_if<std::string> (&rendered))
        return fail (err, *problem);

    const auto& report = std::get<RenderReport> (rendered);
    for (const auto& warning : report.warnings)
        err << programName << ": warning: " << warning << "\n";
    out << options.inputPath << " -> " << options.outputPath << "\n" << summarise (report);
    return 0;
}

} // namespace vell::render
