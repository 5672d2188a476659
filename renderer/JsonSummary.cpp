/*
 * Turns a finished render's report into one JSON object. Levels and loudness go through the same
 * text functions as the printed summary and are read back as numbers, so both show the same
 * figures; other values are rounded by a step. Where a figure has no meaning for this render the
 * field stays present and holds null, so scripts can rely on its key.
 */
#include "JsonSummary.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>

namespace vell::render
{
namespace
{
    // The figures the words print, as numbers; JSON has no infinity: silence is null.
    juce::var number (const std::string& printed)
    {
        return printed == "-inf" ? juce::var() : juce::var (std::strtod (printed.c_str(), nullptr));
    }

    juce::var decibels (float linear)
    {
        return number (decibelsText (linear));
    }

    // Rounds to the nearest multiple of step: 1.23456 with step 0.001 becomes 1235 steps, so about
    // 1.235.
    juce::var rounded (double value, double step)
    {
        return std::round (value / step) * step;
    }

    // The rate must not be zero. 66150 frames at 44100 give 1.5.
    juce::var seconds (std::int64_t frames, double rate)
    {
        return rounded ((double) frames / rate, 0.001);
    }

    juce::var loudnessOf (const Loudness& loudness)
    {
        // The var made on return takes a counted reference to the object, so nothing here deletes
        // it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("integrated_lufs", number (figureText (loudness.integratedLufs)));
        object->setProperty ("range_lu", number (figureText (loudness.rangeLu)));
        object->setProperty ("true_peak_dbtp", number (figureText (loudness.truePeakDb)));
        return object;
    }

    juce::var levelsOf (const SignalLevels& levels)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("peak_dbfs", decibels (levels.peak()));
        object->setProperty ("rms_dbfs", decibels (levels.rms()));
        return object;
    }

    juce::String text (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }
} // namespace

std::string summariseAsJson (const RenderReport& report, const std::string& inputPath, const std::string& outputPath)
{
    // Keeps the divisions below defined when the report has no rate; the sample_rate field still
    // shows the report's own value.
    const double rate = report.sampleRate > 0.0 ? report.sampleRate : 1.0;
    const auto tailFrames = report.outputFrames - report.inputFrames;

    auto* summary = new juce::DynamicObject();
    // Holds a reference for the whole function, so the object is freed on return even though it is
    // filled through the raw pointer.
    const juce::var keep (summary);
    summary->setProperty ("input_file", text (inputPath));
    summary->setProperty ("output_file", text (outputPath));
    summary->setProperty ("channels", report.numChannels);
    summary->setProperty ("sample_rate", report.sampleRate);
    summary->setProperty ("input_seconds", seconds (report.inputFrames, rate));
    summary->setProperty ("output_seconds", seconds (report.outputFrames, rate));
    // Never less than the frames read, so a header that promised nothing cannot make the input
    // look overlong.
    summary->setProperty ("promised_input_seconds", seconds (std::max (report.promisedInputFrames, report.inputFrames), rate));
    summary->setProperty ("input", levelsOf (report.input));
    summary->setProperty ("output", levelsOf (report.output));
    summary->setProperty ("loudness_in", loudnessOf (report.inputLoudness));
    summary->setProperty ("loudness_out", loudnessOf (report.outputLoudness));

    auto* tail = new juce::DynamicObject();
    tail->setProperty ("seconds", seconds (tailFrames, rate));
    tail->setProperty ("peak_dbfs", decibels (report.tailPeak));
    // Three cases: a tail that falls below the floor gives its time, one still above it at the
    // last frame gives null, and a silent one gives 0. With a tail of 48000 frames at 48000 Hz,
    // 12000 frames above the floor give 0.25, while 48000 give null because the end was never
    // reached.
    tail->setProperty ("seconds_above_floor",
                       report.tailPeak > 0.0f && report.tailFramesAboveFloor < tailFrames ? seconds (report.tailFramesAboveFloor, rate)
                       : report.tailPeak > 0.0f                                             ? juce::var()
                                                                                            : juce::var (0.0));
    summary->setProperty ("tail", tail);

    // Null says that clipping was not counted for this output format, which differs from a count
    // of 0.
    summary->setProperty ("clipped_samples", report.integerOutput ? juce::var ((juce::int64) report.clippedSamples) : juce::var());
    summary->setProperty ("output_peak_before_quantising_dbfs", decibels (report.outputPeakBeforeQuantising));
    summary->setProperty ("deepest_gain_reduction_db", rounded (report.deepestGainReductionDb, 0.01));
    summary->setProperty ("lift_high_pass_lowest_hz", report.liftHighPassUsed ? rounded (report.lowestLiftHighPassHz, 0.1) : juce::var());
    summary->setProperty ("lift_high_pass_highest_hz", report.liftHighPassUsed ? rounded (report.highestLiftHighPassHz, 0.1) : juce::var());

    juce::Array<juce::var> warnings;
    for (const auto& warning : report.warnings)
        warnings.add (text (warning));
    summary->setProperty ("warnings", warnings);

    // The second argument keeps the whole object on one line; the newline ends it.
    return juce::JSON::toString (keep, true).toStdString() + "\n";
}

} // namespace vell::render
