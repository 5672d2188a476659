#pragma once

namespace vell::testing
{

// For tests that put an editor on screen. A bare virtual display has no window manager, so a
// window asking for its properties gets X errors that a real desktop never raises; they are
// harmless, but Xlib's default handler ends the process. Returns false when there is no
// display at all (the suite then skips the test; CI runs it under xvfb-run).
bool useTestDisplay();

} // namespace vell::testing
