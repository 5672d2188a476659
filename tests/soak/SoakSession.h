#pragma once

#include <cstdint>
#include <vector>

namespace vell::soak
{

struct SoakSettings
{
    double sampleRate = 44100.0;
    int numChannels = 2;
    double minutes = 10.0; // of audio
    int blockSize = 512;
    std::uint32_t seed = 1;
};

// What one long run showed. The pass/fail figures are exact; the timings are for a person (or a
// benchmark log) to read and are never compared against a limit.
struct SoakReport
{
    std::int64_t blocks = 0;
    std::int64_t madeNonFinite = 0; // output samples that went non-finite without coming in that way
    float peak = 0.0f;              // largest finite output magnitude over the run
    std::int64_t allocations = 0;   // inside processBlock, after prepare
    std::int64_t locks = 0;
    bool audited = false;           // false when a sanitizer runtime keeps the audit from counting

    std::int64_t subnormalOutputs = 0; // denormals flushed inside the block never reach the output

    // Once the automation stops and the input goes silent, every voice must die away: no
    // self-oscillation, nothing ringing on. With denormals flushed, a filter state can come to
    // rest a little above the smallest normal float (about 1e-37) instead of at exact zero,
    // which costs nothing and is some 700 dB below full scale; anything above 1e-30 after a
    // minute is not resting but ringing.
    bool diedAway = false;
    float residualAfterDecay = 0.0f; // largest magnitude in the last second of a minute's decay
    double secondsToQuiet = 0.0;     // until the output stays below -120 dBFS

    // Time per processBlock call in microseconds, measured two ways: the audio thread's CPU
    // time (what the plug-in costs) and wall time (that plus whatever else the machine ran
    // meanwhile, which on a busy machine dominates the slow blocks).
    struct BlockTimes
    {
        std::vector<double> meanByMinute; // one figure per minute of audio (the last may be partial)
        double percentile999 = 0.0;
        double slowest = 0.0; // the slowest block alone is often the scheduler's
    };
    BlockTimes cpuTime, wallTime;
};

// Runs a TavornProcessor for the given stretch of audio at one rate and channel count, with
// random automation that visits every Lift voice and switch, Mass settings and both voicings
// once a minute in the same pattern (so the minutes compare like with like), over musical
// tones, noise, clicks, silence and occasional non-finite garbage. Needs JUCE's message
// manager (the parameter state runs a timer).
SoakReport runSoak (const SoakSettings& settings);

bool passed (const SoakReport& report);

} // namespace vell::soak
