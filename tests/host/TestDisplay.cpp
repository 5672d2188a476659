/*
 * Turns away an unset or empty DISPLAY, otherwise installs a process-wide Xlib handler that
 * ignores protocol errors.
 */
#include "TestDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace vell::testing
{

bool useTestDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;

    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return true;
}

} // namespace vell::testing
