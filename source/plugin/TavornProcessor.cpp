/*
 * Each block is measured, run through the engine with settings built from the host's current
 * parameter values, and measured again; both peaks and the engine's readings then pass through the
 * ballistics into the meters the editor reads. prepareToPlay has to run before the first block,
 * because it gives the engine and the ballistics their sample rate. A bypassed block leaves the
 * audio as it came but still moves the meters. The two block functions share bypassResetDone,
 * which limits the engine reset to the first block of a bypass.
 */
#include "TavornProcessor.h"

#include "Parameters.h"
#include "editor/TavornEditor.h"
#include "dsp/UsableSampleRate.h"


namespace vell
{
namespace
{
    float finitePeak (const juce::AudioBuffer<float>& buffer) noexcept
    {
        // A buffer marked as cleared needs no scan. The scan takes read pointers only, because
        // write access would drop the mark that processBlock checks after measuring the input.
        return buffer.hasBeenCleared() ? 0.0f
                                       : vell::finitePeak (buffer.getArrayOfReadPointers(), buffer.getNumChannels(),
                                                           buffer.getNumSamples());
    }
} // namespace

TavornProcessor::TavornProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TAVORN", makeParameters())
{
    // Looking the IDs up once leaves the audio thread only atomic loads. getRawParameterValue
    // returns null for an unknown ID and processBlock dereferences without a check, so
    // makeParameters() has to create every ID in the table.
    for (const auto& spec : parameterTable)
        hostValues[(size_t) spec.parameter] = parameters.getRawParameterValue (juce::String (spec.id.data(), spec.id.size()));
}

juce::AudioProcessorEditor* TavornProcessor::createEditor()
{
    return new TavornEditor (*this);
}

bool TavornProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    const auto input = layout.getMainInputChannelSet();

    // Bypass passes the buffer through untouched, which works only while input and output have the
    // same channels.
    if (input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void TavornProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double rate = usableSampleRate (sampleRate);
    ballistics.prepare (rate);
    engine.prepare (rate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels());
    engine.reset();
    bypassResetDone = false;
    ballistics.clear();
    meters.clear();
}

void TavornProcessor::reset()
{
    engine.reset();
    bypassResetDone = false;
    ballistics.clear();
    meters.clear();
}

void TavornProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Processing ends the bypass stretch, so the next bypassed block clears whatever tail this one
    // leaves in the engine.
    bypassResetDone = false;

    const float inPeak = finitePeak (buffer);

    HostValues values;
    // Each value is loaded once, so the whole block runs on one set; a later change is heard from
    // the next block.
    for (const auto& spec : parameterTable)
        values[(size_t) spec.parameter] = hostValues[(size_t) spec.parameter]->load();
    const auto settings = settingsFromHostValues (values);

    // Asking for write access takes away the buffer's mark that it holds only zeros, which hosts
    // and the framework use to skip silent blocks. A block that came in so marked and goes out
    // silent (the engine at rest, or nothing left of a tail) gets its mark back.
    const bool arrivedCleared = buffer.hasBeenCleared();
    const auto engineMeters = engine.process (settings, buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                              buffer.getNumSamples());
    const float outPeak = finitePeak (buffer);
    if (arrivedCleared && outPeak == 0.0f)
        buffer.clear();

    updateMeters (inPeak, outPeak, buffer.getNumSamples(), engineMeters);
}

void TavornProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Clear once per stretch of bypass, so no tail from before the bypass plays when it ends.
    if (! bypassResetDone)
    {
        engine.reset();
        bypassResetDone = true;
    }

    const float peak = finitePeak (buffer);
    // Input and output are the same signal here, so one peak serves both, with default engine
    // readings because the engine did not run.
    updateMeters (peak, peak, buffer.getNumSamples(), {});
}

void TavornProcessor::updateMeters (float inPeak, float outPeak, int numSamples, const EngineMeters& engineMeters) noexcept
{
    publishMeters (ballistics.update (inPeak, outPeak, numSamples, engineMeters));
}

void TavornProcessor::publishMeters (const MeterReadings& readings) noexcept
{
    MeterValues::write (meters.inputPeak, readings.inputPeak);
    MeterValues::write (meters.outputPeak, readings.outputPeak);
    MeterValues::write (meters.gainReductionDb, readings.gainReductionDb);
    MeterValues::write (meters.liftHighPassHz, readings.liftHighPassHz);
    MeterValues::write (meters.ambienceLevel, readings.ambienceLevel);
}

} // namespace vell

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework calls this for each instance and takes ownership of the result.
    return new vell::TavornProcessor();
}
