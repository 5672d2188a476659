// tavorn-render: runs the plug-in over an audio file as a host would. See --help.

#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <iostream>
#include <unistd.h>

namespace
{
// A batch starts this same program once per file.
std::string ownPath()
{
    char path[PATH_MAX];
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}
} // namespace

int main (int argc, char* argv[])
{
    // The parameter state runs a timer, which wants JUCE's message manager to exist.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    const std::vector<std::string> arguments (argv + 1, argv + argc);
    return vell::render::runRenderCommand (arguments, std::cout, std::cerr, isatty (STDERR_FILENO) != 0, ownPath());
}
