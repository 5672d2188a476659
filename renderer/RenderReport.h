#pragma once

#include "LoudnessMeter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vell::render
{

// Peak and RMS of the samples of every channel that passed through.
class SignalLevels
{
public:
    void add (const float* const* channels, int numChannels, int numSamples) noexcept;
    // Samples that count towards the peak only.
    void addToPeak (const float* const* channels, int numChannels, int firstSample, int numSamples) noexcept;

    float peak() const noexcept { return largestMagnitude; }
    float rms() const noexcept;

private:
    float largestMagnitude = 0.0f;
    double sumOfSquares = 0.0;
    std::int64_t count = 0;
};

// What one render did, for the summary the tool prints and for the tests.
struct RenderReport
{
    int numChannels = 0;
    double sampleRate = 0.0;
    std::int64_t inputFrames = 0;
    std::int64_t promisedInputFrames = 0; // more than inputFrames when IN was cut short
    std::int64_t outputFrames = 0;        // input plus the tail

    // Peak over every sample (the output's tail included, since any of it may clip); RMS over the
    // input's span for both, so that a render that changes nothing reads the same in and out.
    SignalLevels input;
    SignalLevels output;

    float deepestGainReductionDb = 0.0f;

    // Range of the Lift high-pass over the blocks where it was in use.
    bool liftHighPassUsed = false;
    float lowestLiftHighPassHz = 0.0f;
    float highestLiftHighPassHz = 0.0f;

    void noteLiftHighPass (float hz) noexcept;

    // Loudness of input and output over the same span, the input's; the output's true peak
    // is its whole length's, the tail included, since any of it may clip.
    Loudness inputLoudness;
    Loudness outputLoudness;

    // What plays after the input has ended.
    float tailPeak = 0.0f;
    std::int64_t tailFramesAboveFloor = 0; // up to the last sample at or above tailFloorDb

    void noteTail (const float* const* channels, int numFrames, int firstFrame, std::int64_t framesIntoTail) noexcept;

    // Lines for stderr about settings that did something other than the user may think.
    std::vector<std::string> warnings;

    bool integerOutput = false;
    std::int64_t clippedSamples = 0; // held at full scale by the integer format
    float outputPeakBeforeQuantising = 0.0f; // the engine's, which clipping cut down to full scale
};

// Where a tail counts as having died away.
inline constexpr float tailFloorDb = -90.0f;

// A few lines for stdout: levels in dBFS, loudness, clipping, the deepest gain reduction, the
// high-pass range.
std::string summarise (const RenderReport& report);

// "-6.02", or "-inf" for silence.
std::string decibelsText (float linear);

// A loudness figure to tenths: "-23.0", or "-inf" for silence.
std::string figureText (double value);

} // namespace vell::render
