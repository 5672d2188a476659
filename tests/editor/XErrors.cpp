/*
 * Installs a process-wide Xlib error handler that ignores errors, where the default one would end
 * the test process.
 */
#include "EditorTestSupport.h"

#include <X11/Xlib.h>

namespace vell::test
{

void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

} // namespace vell::test
