#pragma once

#include "FileRenderer.h"
#include "RenderOptions.h"

#include <ostream>
#include <string>

namespace vell::render
{

// --out-dir: every input rendered into the folder under its own name, `jobs` at a time. Each
// file is rendered by a run of the tool itself (`program`) with the same options, so it comes
// out exactly as a single render would and keeps all of its file safety; one failing does not
// stop the others. Each file's summary, or its problem, is printed as it finishes; a progress
// bar on `err` when showProgress. Returns 0 when every file was rendered, else 1.
int renderBatch (const RenderOptions& options, const std::string& program, std::ostream& out, std::ostream& err,
                 bool showProgress);

// When this run is one file of a batch, a callback that tells the batch how far it got (for
// the batch's one progress bar); empty otherwise.
ProgressCallback progressForBatch();

// The file a batch writes for this input: the folder, the input's name without its extension,
// the extension of the container.
std::string batchOutputPath (const std::string& directory, const std::string& inputPath, Container container);

} // namespace vell::render
