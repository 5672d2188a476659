#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vell::lv2
{

// The framework's message loop run by the host: the thread that opens a window becomes the
// framework's message thread, and each idle call from the host dispatches whatever waits (X
// events, timers, repaints, asynchronous updates) and returns. Nothing of the window then runs
// on any thread but the host's GUI thread. One per open window; the framework itself is shared
// by every window of the process and shut down with the last.
class HostMessageLoop
{
public:
    HostMessageLoop();

    void dispatchPending();

private:
    juce::ScopedJuceInitialiser_GUI framework;
};

} // namespace vell::lv2
