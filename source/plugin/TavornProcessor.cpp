#include "TavornProcessor.h"

#include "Parameters.h"
#include "editor/TavornEditor.h"
#include "dsp/UsableSampleRate.h"

#include <cfloat>
#include <cmath>

namespace vell
{
namespace
{
    // Largest magnitude over the finite samples only: one infinite sample would otherwise pin a
    // peak meter at infinity for good, since decaying infinity stays infinite.
    float finitePeak (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (buffer.hasBeenCleared())
            return 0.0f;

        float peak = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* samples = buffer.getReadPointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float magnitude = std::abs (samples[i]);
                if (magnitude > peak && magnitude <= FLT_MAX)
                    peak = magnitude;
            }
        }
        return peak;
    }

    // The release factor of a meter for a block of n samples: the same fall per second for any
    // block size and rate.
    float releaseFactor (int numSamples, double ratePerSecond, double samplePeriod) noexcept
    {
        return (float) std::exp (numSamples * -ratePerSecond * samplePeriod);
    }

    constexpr double peakRelease = 8.0;   // 125 ms time constant
    constexpr double effectRelease = 11.0; // about 91 ms
} // namespace

TavornProcessor::TavornProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TAVORN", makeParameters())
{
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

    if (input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void TavornProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double rate = usableSampleRate (sampleRate);
    samplePeriod = 1.0 / rate;
    engine.prepare (rate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels());
    engine.reset();
    bypassResetDone = false;
    meters.clear();
}

void TavornProcessor::reset()
{
    engine.reset();
    bypassResetDone = false;
    meters.clear();
}

void TavornProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    bypassResetDone = false;

    const float inPeak = finitePeak (buffer);

    EngineSettings settings;
    for (const auto& spec : parameterTable)
        setFromHostValue (settings, spec.parameter, hostValues[(size_t) spec.parameter]->load());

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
    updateMeters (peak, peak, buffer.getNumSamples(), {});
}

void TavornProcessor::updateMeters (float inPeak, float outPeak, int numSamples, const EngineMeters& engineMeters) noexcept
{
    const float k = releaseFactor (numSamples, peakRelease, samplePeriod);
    MeterValues::write (meters.inputPeak, std::max (MeterValues::read (meters.inputPeak) * k, inPeak));
    MeterValues::write (meters.outputPeak, std::max (MeterValues::read (meters.outputPeak) * k, outPeak));

    const float k2 = releaseFactor (numSamples, effectRelease, samplePeriod);
    MeterValues::write (meters.gainReductionDb, std::max (MeterValues::read (meters.gainReductionDb) * k2, engineMeters.gainReductionDb));
    MeterValues::write (meters.liftHighPassHz, engineMeters.liftHighPassHz);
    MeterValues::write (meters.ambienceLevel, std::max (MeterValues::read (meters.ambienceLevel) * k2, engineMeters.ambienceLevel));
}

} // namespace vell

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vell::TavornProcessor();
}
