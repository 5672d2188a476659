// One render taken apart: a minute of stereo 48 kHz audio decoded from a 24-bit WAV, run through
// the engine at Mass 1 with Bloom, measured for loudness and true peak (input and output, as a
// render measures them), and encoded as a float WAV; each part alone, block by block as the
// renderer does it. The meters are timed as the renderer has them and, beside them, as
// libebur128 alone measured before (its own true peak included); and the whole render.
#include "renderer/AudioFileWriter.h"
#include "renderer/FileIdentity.h"
#include "renderer/FileRenderer.h"
#include "renderer/LoudnessMeter.h"
#include "renderer/ProcessorSettings.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <juce_events/juce_events.h>

namespace vell::render
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int seconds = 60;

// The minute of audio, as the decoder gives it, and the engine's output for it.
struct Material
{
    Material()
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        juce::Random random (3);
        input.setSize (2, seconds * (int) rate);
        float smooth[2] {};
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // Noise, softened, under a beat of level changes: something for every part to do.
                smooth[ch] = 0.8f * smooth[ch] + 0.2f * (2.0f * random.nextFloat() - 1.0f);
                const float beat = (i / 12000) % 2 == 0 ? 1.0f : 0.3f;
                input.setSample (ch, i, std::round (beat * smooth[ch] * 8388607.0f) / 8388607.0f);
            }

        wav = juce::File::createTempFile (".wav");
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
                new juce::FileOutputStream (wav), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
            writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
        }
        output = input;
    }

    ~Material() { wav.deleteFile(); }

    juce::AudioBuffer<float> input, output;
    juce::File wav;
};

Material& material()
{
    static Material made;
    return made;
}

void decode (benchmark::State& state)
{
    auto& audio = material();
    juce::AudioBuffer<float> buffer (2, block);
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (audio.wav), true));
        for (juce::int64 at = 0; at < reader->lengthInSamples; at += block)
            reader->read (&buffer, 0, block, at, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void engine (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    auto& audio = material();
    RenderOptions options;
    options[Parameter::mass] = 1.0f;
    options[Parameter::lift] = 0.6f;
    options.style = LiftStyle::bloom;
    juce::MidiBuffer noMidi;
    for (auto _ : state)
    {
        TavornProcessor processor;
        applySettings (processor, options);
        processor.setNonRealtime (true);
        processor.prepareToPlay (rate, block);
        audio.output.makeCopyOf (audio.input);
        for (int at = 0; at < audio.output.getNumSamples(); at += block)
        {
            juce::AudioBuffer<float> view (audio.output.getArrayOfWritePointers(), 2, at, block);
            processor.processBlock (view, noMidi);
        }
        processor.releaseResources();
    }
}

// Input and output, each into its own meter, block by block.
template <typename Meter>
void feedBoth (Meter& in, Meter& out)
{
    auto& audio = material();
    for (int at = 0; at < audio.input.getNumSamples(); at += block)
    {
        const float* inChannels[] { audio.input.getReadPointer (0, at), audio.input.getReadPointer (1, at) };
        const float* outChannels[] { audio.output.getReadPointer (0, at), audio.output.getReadPointer (1, at) };
        in.add (inChannels, block);
        out.add (outChannels, block);
    }
}

void meters (benchmark::State& state)
{
    for (auto _ : state)
    {
        LoudnessMeter in (2, rate, block), out (2, rate, block);
        feedBoth (in, out);
        benchmark::DoNotOptimize (in.measure());
        benchmark::DoNotOptimize (out.measure());
    }
}

// Of which the true peak.
void truePeaks (benchmark::State& state)
{
    for (auto _ : state)
    {
        TruePeakMeter in (2, rate, block), out (2, rate, block);
        feedBoth (in, out);
        benchmark::DoNotOptimize (in.peak() + out.peak());
    }
}

// The same two measurements by libebur128 alone, true peak included.
void metersByLibebur128 (benchmark::State& state)
{
    auto& audio = material();
    std::vector<float> interleaved (2 * block);
    for (auto _ : state)
    {
        for (const auto* signal : { &audio.input, &audio.output })
        {
            auto* meter = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
            for (int at = 0; at < signal->getNumSamples(); at += block)
            {
                for (int i = 0; i < block; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        interleaved[(size_t) (2 * i + ch)] = signal->getSample (ch, at + i);
                ebur128_add_frames_float (meter, interleaved.data(), block);
            }
            double loudness = 0.0;
            ebur128_loudness_global (meter, &loudness);
            benchmark::DoNotOptimize (loudness);
            ebur128_destroy (&meter);
        }
    }
}

void encode (benchmark::State& state)
{
    auto& audio = material();
    const auto target = juce::File::createTempFile (".wav");
    std::string ignored;
    for (auto _ : state)
    {
        const auto destination = resolvePath (target.getFullPathName().toStdString(), ignored);
        auto opened = OutputFile::open (*destination, target.getFullPathName().toStdString(), "OUT");
        auto& file = *std::get<std::unique_ptr<OutputFile>> (opened);
        auto made = AudioFileWriter::create (file, { Container::wav, SampleFormat::float32, false, rate, 2, block });
        auto& writer = *std::get<std::unique_ptr<AudioFileWriter>> (made);
        for (int at = 0; at < audio.output.getNumSamples(); at += block)
        {
            juce::AudioBuffer<float> view (audio.output.getArrayOfWritePointers(), 2, at, block);
            writer.write (view, block);
        }
        writer.finish();
        benchmark::DoNotOptimize (file.commit());
    }
    target.deleteFile();
}

// The whole render as the tool runs it, meters on their own thread: its wall time against the
// engine's alone is the measure of what everything else costs.
void wholeRender (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    auto& audio = material();
    const auto target = juce::File::createTempFile (".wav");
    RenderOptions options;
    options.inputPath = audio.wav.getFullPathName().toStdString();
    options.outputPath = target.getFullPathName().toStdString();
    options[Parameter::mass] = 1.0f;
    options[Parameter::lift] = 0.6f;
    options.style = LiftStyle::bloom;
    for (auto _ : state)
        if (std::holds_alternative<std::string> (renderFile (options)))
            state.SkipWithError ("the render failed");
    target.deleteFile();
}

BENCHMARK (decode)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (engine)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (meters)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (truePeaks)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (metersByLibebur128)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (encode)->Unit (benchmark::kMillisecond)->Iterations (3);
// CPU here is every thread's: the meters' thread as well as the engine's.
BENCHMARK (wholeRender)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime()->MeasureProcessCPUTime();
} // namespace
} // namespace vell::render
