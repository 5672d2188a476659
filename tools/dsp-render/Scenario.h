#pragma once

#include "engine/EngineSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace vell::dsprender
{

// One named run of the engine over the synthesised input: rate, layout, length and the
// engine's settings as a function of time (read at the start of every block).
struct Scenario
{
    std::string name;
    double sampleRate = 48000.0;
    int numChannels = 2;
    double seconds = 2.0;
    std::function<EngineSettings (double seconds)> controlsAt;
};

// Every scenario the cross-platform comparison renders: each Lift voice at a few Lift values
// with and without Mass, Mass alone in both voicings over Drive and Tone, voice changes while
// Lift is audible (including changes that interrupt a cross-fade), automation ramps, mono and
// stereo, 44.1 and 48 kHz.
std::vector<Scenario> allScenarios();

// The interleaved output of one scenario, rendered in a fixed pattern of uneven block sizes.
std::vector<float> render (const Scenario& scenario);

} // namespace vell::dsprender
