#pragma once

namespace vell
{

// The JACK library prints its own errors on stderr: several lines each time the framework looks
// for a JACK server that is not running, which on most machines is every start. The framework
// silences it once it has opened a client; this does so from the start, before the first look.
// The Standalone says itself what became of the audio device. Nothing happens when the library
// is not installed.
void quietJackLibrary();

} // namespace vell
