/*
 * Gathers signal figures while a render runs and turns them into the printed summary. The
 * collecting methods keep running sums, maxima and counts, so audio can arrive in blocks of any
 * length and nothing is stored. Averages and decibels are worked out only when the figures are
 * read. summarise goes through the filled-in report in a fixed order and leaves the number
 * formatting to small text helpers, so it belongs after the last block has been counted.
 */
#include "RenderReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vell::render
{

void SignalLevels::add (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // Samples of all channels go into one pool: a stereo block of 512 frames adds 1024 to the
    // count.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float sample = channels[ch][i];
            largestMagnitude = std::max (largestMagnitude, std::abs (sample));
            // Squares are summed in double, since a float total would soon grow too large for
            // quiet samples to register.
            sumOfSquares += (double) sample * (double) sample;
        }
    }
    // The cast comes before the multiplication, so the product is formed in 64 bits.
    count += (std::int64_t) numChannels * numSamples;
}

// Raises the peak alone. The sum and the count stay as they are, so frames passed here do not
// shift the RMS.
void SignalLevels::addToPeak (const float* const* channels, int numChannels, int firstSample, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = firstSample; i < firstSample + numSamples; ++i)
            largestMagnitude = std::max (largestMagnitude, std::abs (channels[ch][i]));
}

float SignalLevels::rms() const noexcept
{
    // Nothing counted gives 0 instead of a division by zero, and decibelsText then prints "-inf".
    return count > 0 ? (float) std::sqrt (sumOfSquares / (double) count) : 0.0f;
}

void RenderReport::noteLiftHighPass (float hz) noexcept
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values.
    if (! (hz > 0.0f))
        return;

    // The first accepted value sets both ends of the range; later ones only widen it. The flag
    // must be set last, because both lines read it to tell the first call from the rest.
    lowestLiftHighPassHz = liftHighPassUsed ? std::min (lowestLiftHighPassHz, hz) : hz;
    highestLiftHighPassHz = liftHighPassUsed ? std::max (highestLiftHighPassHz, hz) : hz;
    liftHighPassUsed = true;
}

void RenderReport::noteTail (const float* const* channels, int numFrames, int firstFrame, std::int64_t framesIntoTail) noexcept
{
    static const float floor = std::pow (10.0f, tailFloorDb / 20.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const float magnitude = std::abs (channels[ch][firstFrame + i]);
            tailPeak = std::max (tailPeak, magnitude);
            // Keeps a length, not an index, hence the + 1: with framesIntoTail at 512, a loud
            // sample at i = 9 gives 522 frames. The maximum lets a later loud frame extend the
            // length, while a channel that fades sooner cannot shorten it.
            if (magnitude >= floor)
                tailFramesAboveFloor = std::max (tailFramesAboveFloor, framesIntoTail + i + 1);
        }
    }
}

std::string decibelsText (float linear)
{
    if (! (linear > 0.0f))
        return "-inf";

    char text[32];
    // Amplitude ratio to decibels: 0.5 gives "-6.02".
    std::snprintf (text, sizeof (text), "%.2f", 20.0 * std::log10 ((double) linear));
    return text;
}

namespace
{
    // Every argument reaches snprintf as a double, so patterns may hold only floating-point
    // conversions, three at most; unused arguments are ignored.
    std::string format (const char* pattern, double a, double b = 0.0, double c = 0.0)
    {
        char text[160];
        std::snprintf (text, sizeof (text), pattern, a, b, c);
        return text;
    }
} // namespace

// Rounded half away from zero as the decimal the meter gives: its histogram puts loudness at
// the middle of 0.1 LU steps (-22.95 for the EBU's -23 LUFS sine), and printf, rounding the
// binary value just above or below, would go either way.
std::string figureText (double value)
{
    if (! std::isfinite (value))
        return "-inf";
    const double asDecimal = std::round (value * 1.0e6) / 1.0e5; // tenths, free of binary noise
    // For -22.95, asDecimal is exactly -229.5, which rounds to -230 and prints "-23.0".
    return format ("%.1f", std::round (asDecimal) / 10.0);
}

namespace
{
    std::string levelsLine (const char* label, const SignalLevels& levels)
    {
        return std::string (label) + "peak " + decibelsText (levels.peak()) + " dBFS, RMS "
               + decibelsText (levels.rms()) + " dBFS\n";
    }


    // The common delivery ceiling is -1 dBTP: the summary says by how much a render goes above it.
    constexpr double truePeakCeilingDb = -1.0;

    std::string loudnessLine (const char* label, const Loudness& loudness, bool againstCeiling)
    {
        auto line = std::string (label) + figureText (loudness.integratedLufs) + " LUFS integrated, range "
                    + figureText (loudness.rangeLu) + " LU, true peak " + figureText (loudness.truePeakDb) + " dBTP";
        // A true peak of -0.4 adds "(0.6 dB above -1.0 dBTP)"; exactly -1 adds nothing.
        if (againstCeiling && loudness.truePeakDb > truePeakCeilingDb)
            line += " (" + figureText (loudness.truePeakDb - truePeakCeilingDb) + " dB above " + figureText (truePeakCeilingDb) + " dBTP)";
        return line + "\n";
    }

    std::string tailLine (const RenderReport& report, double rate)
    {
        const auto tailFrames = report.outputFrames - report.inputFrames;
        auto line = format ("tail:           %.3f s, ", (double) tailFrames / rate);
        if (! (report.tailPeak > 0.0f))
            return line + "silent\n";
        line += "peak " + decibelsText (report.tailPeak) + " dBFS, ";
        // A last loud frame at the very end makes both counts equal, so the tail never fell below
        // the floor and no fall time can be given.
        if (report.tailFramesAboveFloor >= tailFrames)
            return line + format ("still above %.0f dBFS at its end\n", tailFloorDb);
        return line + format ("below %.0f dBFS after %.3f s\n", tailFloorDb, (double) report.tailFramesAboveFloor / rate);
    }
} // namespace

std::string summarise (const RenderReport& report)
{
    // Stands in for a missing rate so that the divisions below stay finite.
    const double rate = report.sampleRate > 0.0 ? report.sampleRate : 1.0;
    std::string text = (report.numChannels == 1 ? "mono, " : "stereo, ")
                       + format ("%.0f Hz, %.3f s in, %.3f s out\n", report.sampleRate,
                                 (double) report.inputFrames / rate, (double) report.outputFrames / rate);

    if (report.promisedInputFrames > report.inputFrames)
        text += format ("cut short:      rendered the %.3f s IN holds of the %.3f s its header promises\n",
                        (double) report.inputFrames / rate, (double) report.promisedInputFrames / rate);

    text += levelsLine ("input:          ", report.input);
    text += levelsLine ("output:         ", report.output);
    text += loudnessLine ("loudness in:    ", report.inputLoudness, false);
    text += loudnessLine ("loudness out:   ", report.outputLoudness, true);
    text += tailLine (report, rate);
    if (report.outputLoudness.truePeakDb > 0.0)
        text += "warning:        the output's true peak is above 0 dBTP: it will clip when converted to analogue or "
                "encoded; lower the level or Drive\n";

    // Unclipped output gets a line only when it is integer; for float output the summary leaves
    // clipping out.
    if (report.clippedSamples > 0)
        text += "clipping:       " + std::to_string (report.clippedSamples) + " samples held at full scale; peak "
                + decibelsText (report.outputPeakBeforeQuantising) + " dBFS before clipping\n";
    else if (report.integerOutput)
        text += "clipping:       none\n";
    text += format ("gain reduction: deepest %.2f dB\n", report.deepestGainReductionDb);

    if (report.liftHighPassUsed)
        text += format ("lift high-pass: %.1f..%.1f Hz\n", report.lowestLiftHighPassHz, report.highestLiftHighPassHz);
    else
        text += "lift high-pass: off\n";

    return text;
}

} // namespace vell::render
