// tavorn-render: runs the plug-in over an audio file as a host would. See --help.

#include "render/RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The parameter state runs a timer, which wants JUCE's message manager to exist.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    const std::vector<std::string> arguments (argv + 1, argv + argc);
    return vell::render::runRenderCommand (arguments, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
