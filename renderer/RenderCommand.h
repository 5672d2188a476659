#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vell::render
{

// The whole tool short of process start-up: parses the arguments (those after the program
// name), renders, prints the summary to `out` and any problem as one line on `err`. Returns
// the exit status: 0 when the output was written (or usage asked for), 1 otherwise.
// showProgress draws a bar on `err`; the caller passes true only when that is a terminal.
// A batch runs `program` (the tool itself) once per file.
int runRenderCommand (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      bool showProgress, const std::string& program = {});

} // namespace vell::render
