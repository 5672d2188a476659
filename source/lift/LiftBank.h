#pragma once

// INTERFACE CONTRACT (to be fleshed out by the Lift work): the engine calls exactly these.

#include "../engine/FilterRates.h"

namespace vell
{

// Everything the bank needs from AudioEngine::prepare.
struct LiftSetup
{
    double sampleRate = 44100.0;
    int numChannels = 1;      // 1 or 2
    FilterRates rates;
    int modeFadeSamples = 1;  // cross-fade length between modes
};

class LiftBank
{
public:
    static constexpr int numModes = 6;

    void prepare (const LiftSetup& setup);      // the only call that allocates
    void reset();                               // clearState, slot 0 at gain 1, mode 0
    void clearState();                          // every voice silent; gains and mode kept
    void selectMode (int mode, bool immediate); // mode already clamped to 0..5

    // frame: two floats in/out. Sets highPassHz to this frame's corner, raises ambienceLevel
    // to this frame's ambience peak.
    void process (float* frame, int numChannels, float lift, float& highPassHz, float& ambienceLevel) noexcept;

    int currentMode() const noexcept;
    float slotGain (int slot) const noexcept;
};

} // namespace vell
