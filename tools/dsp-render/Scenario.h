#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vell::dsprender
{

// What a host would hand the engine with one block: its public parameters.
struct Controls
{
    float mass = 0.0f;
    float lift = 0.0f;
    float tone = 0.0f;   // -1 .. 1
    float driveDb = 0.0f;
    int style = 0;       // Lift style (LiftStyle)
    bool focus = false;  // Mass voicing: false Tilt, true Focus
};

// One named run of the engine over the synthesised input: rate, layout, length and the
// controls as a function of time (read at the start of every block).
struct Scenario
{
    std::string name;
    double sampleRate = 48000.0;
    int numChannels = 2;
    double seconds = 2.0;
    std::function<Controls (double seconds)> controlsAt;
};

// Every scenario the cross-platform comparison renders: each Lift voice at a few Lift values
// with and without Mass, Mass alone in both voicings over Drive and Tone, voice changes while
// Lift is audible (including changes that interrupt a cross-fade), automation ramps, mono and
// stereo, 44.1 and 48 kHz.
std::vector<Scenario> allScenarios();

// The interleaved output of one scenario, rendered in a fixed pattern of uneven block sizes.
std::vector<float> render (const Scenario& scenario);

} // namespace vell::dsprender
