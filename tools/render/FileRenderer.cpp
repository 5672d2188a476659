/*
 * Renders one audio file through the plug-in's processor, block by block and faster or slower than
 * real time as the machine allows. renderFile opens the input, checks the output paths, sets up
 * the processor from state file and options, and then runs each block through reading, metering,
 * automation, processing and writing. The audio goes into a temporary file that replaces OUT only
 * after everything else has worked. Failures travel back as text, either in an optional or as the
 * second alternative of a variant, and end the render at once.
 */
#include "FileRenderer.h"

#include "ProcessorSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vell::render
{
namespace
{
    using Failure = std::optional<std::string>;

    juce::File fileFromPath (const std::string& path)
    {
        // Relative paths are taken from the working directory and absolute ones pass through
        // unchanged; a juce::File is meant to be built from an absolute path.
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
    }

    std::string quotedPath (const std::string& path)
    {
        return "'" + path + "'";
    }

    // Catches a wrong OUT or --save-state before minutes go into rendering.
    Failure checkWritable (const std::string& path, const char* what)
    {
        const auto file = fileFromPath (path);
        // An existing ordinary file passes, as it will be replaced. Passing does not promise that
        // the later write succeeds, so that is checked again.
        if (file.isDirectory())
            return std::string ("cannot write ") + what + " " + quotedPath (path) + ": it is a directory";
        if (! file.getParentDirectory().isDirectory())
            return std::string ("cannot write ") + what + " " + quotedPath (path) + ": no such directory";
        return std::nullopt;
    }

    std::variant<std::unique_ptr<juce::AudioFormatReader>, std::string> openInput (const std::string& path)
    {
        const auto file = fileFromPath (path);
        if (! file.existsAsFile())
            return "cannot read " + quotedPath (path) + ": no such file";

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return "cannot read " + quotedPath (path) + ": not a WAV, AIFF or FLAC file";
        if (reader->numChannels < 1 || reader->numChannels > 2)
            return quotedPath (path) + " has " + std::to_string (reader->numChannels)
                   + " channels; only mono and stereo can be rendered";
        // Written as a negated comparison so that a rate that is not a number is refused along
        // with zero and negative ones.
        if (! (reader->sampleRate > 0.0))
            return quotedPath (path) + " has no valid sample rate";

        return reader;
    }

    // Returns null if the file cannot be opened or the format is refused. The file should be new,
    // because FileOutputStream continues at the end of an existing one.
    std::unique_ptr<juce::AudioFormatWriter> openOutput (const juce::File& file, double sampleRate, int numChannels,
                                                         SampleFormat format)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (stream->failedToOpen())
            return nullptr;

        // JUCE's WAV writer stores 32-bit samples as IEEE float.
        const int bitsPerSample = format == SampleFormat::float32 ? 32 : 24;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                    bitsPerSample, {}, 0));
        if (writer != nullptr)
            stream.release(); // the writer owns it now

        return writer;
    }

    juce::AudioChannelSet channelSetFor (int numChannels)
    {
        // Anything but 1 counts as stereo, which holds because openInput lets only one or two
        // channels through.
        return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }

    // Input and output get the same layout, so a mono file gives a mono result. False means the
    // processor refused it.
    bool matchBusesToFile (TavornProcessor& processor, int numChannels)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetFor (numChannels));
        layout.outputBuses.add (channelSetFor (numChannels));
        return processor.setBusesLayout (layout);
    }

    // Reads the next stretch of input into the block and leaves silence after the input's end.
    bool fillBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& block, std::int64_t position)
    {
        // The read below fills only the frames that exist, so clearing first makes the rest
        // silent. With 1000 input frames and blocks of 512, the second block gets 488 frames and
        // 24 of silence.
        block.clear();
        const auto inputLeft = reader.lengthInSamples - position;
        if (inputLeft <= 0)
            return true;

        const int samplesToRead = (int) std::min<std::int64_t> (inputLeft, block.getNumSamples());
        return reader.read (&block, 0, samplesToRead, position, true, true);
    }
} // namespace

std::variant<RenderReport, std::string> renderFile (const RenderOptions& options, const ProgressCallback& onProgress)
{
    auto opened = openInput (options.inputPath);
    if (auto* error = std::get_if<std::string> (&opened))
        return *error;
    // Only a reference: opened keeps owning the reader and has to live until the last block is
    // read.
    auto& reader = *std::get<std::unique_ptr<juce::AudioFormatReader>> (opened);

    if (auto error = checkWritable (options.outputPath, "OUT"))
        return *error;
    if (! options.saveStatePath.empty())
        if (auto error = checkWritable (options.saveStatePath, "state"))
            return *error;

    RenderReport report;
    report.numChannels = (int) reader.numChannels;
    report.sampleRate = reader.sampleRate;
    report.inputFrames = reader.lengthInSamples;

    TavornProcessor processor;
    if (! matchBusesToFile (processor, report.numChannels))
        return std::string ("the plug-in refused a ") + (report.numChannels == 1 ? "mono" : "stereo") + " layout";

    if (! options.statePath.empty())
        if (auto error = loadStateFile (processor, fileFromPath (options.statePath)))
            return *error;

    // Comes after the state file, so that the options are applied on top of the loaded state.
    applySettings (processor, options);

    // The output outlasts the input by the processor's tail, so its decay is not cut off: a tail
    // of 0.5 s at 48 kHz adds 24000 frames.
    const auto tailFrames = (std::int64_t) std::llround (processor.getTailLengthSeconds() * report.sampleRate);
    report.outputFrames = report.inputFrames + tailFrames;

    const auto outputFile = fileFromPath (options.outputPath);
    // Declared before the writer, so on an early return the writer is destroyed first and closes
    // the file before the temporary is deleted. OUT is then left as it was.
    const juce::TemporaryFile temporaryOutput (outputFile);
    auto writer = openOutput (temporaryOutput.getFile(), report.sampleRate, report.numChannels, options.format);
    if (writer == nullptr)
        return "cannot write OUT " + quotedPath (options.outputPath);

    processor.setNonRealtime (true);
    // prepareToPlay does not record the rate and block size in the base class, so this call does
    // it. Both come after the layout and settings and before the first processBlock.
    processor.setRateAndBufferSizeDetails (report.sampleRate, options.blockSize);
    processor.prepareToPlay (report.sampleRate, options.blockSize);

    juce::AudioBuffer<float> block (report.numChannels, options.blockSize);
    juce::MidiBuffer noMidi;
    const auto& meters = processor.getMeters();

    for (std::int64_t position = 0; position < report.outputFrames; position += block.getNumSamples())
    {
        const int blockLength = (int) std::min<std::int64_t> (options.blockSize, report.outputFrames - position);
        // Only the last block can be shorter. The buffer shrinks without reallocating, and the
        // loop then advances by this new length.
        block.setSize (report.numChannels, blockLength, false, false, true);

        if (! fillBlock (reader, block, position))
            return "cannot read " + quotedPath (options.inputPath) + ": the file ends early";

        // Keeps the padding out of the input measurement: 1000 frames in blocks of 512 count as
        // 512, then 488, then 0 during the tail.
        const int inputInBlock = (int) juce::jlimit<std::int64_t> (0, blockLength, report.inputFrames - position);
        // Has to run before processBlock, which overwrites the block with its output.
        report.input.add (block.getArrayOfReadPointers(), report.numChannels, inputInBlock);

        // Called once per block with the time of its first frame, so the block size sets how
        // finely automation is followed.
        applyAutomation (processor, options, (double) position / report.sampleRate);
        processor.processBlock (block, noMidi);

        report.output.add (block.getArrayOfReadPointers(), report.numChannels, blockLength);
        // The meters are read after each block, so the report keeps the largest of the per-block
        // readings.
        report.deepestGainReductionDb = std::max (report.deepestGainReductionDb, MeterValues::read (meters.gainReductionDb));
        report.noteLiftHighPass (MeterValues::read (meters.liftHighPassHz));

        if (! writer->writeFromAudioSampleBuffer (block, 0, blockLength))
            return "cannot write OUT " + quotedPath (options.outputPath) + ": the disk refused the data";

        // The callback may be empty. On the last block the fraction is exactly 1.
        if (onProgress)
            onProgress ((double) (position + blockLength) / (double) report.outputFrames);
    }

    processor.releaseResources();

    // Closing the writer completes the file's header.
    if (! writer->flush())
        return "cannot write OUT " + quotedPath (options.outputPath) + ": the disk refused the data";
    writer.reset();

    // Saved before OUT is replaced, so a failure here leaves the old OUT in place.
    if (! options.saveStatePath.empty())
        if (auto error = saveStateFile (processor, fileFromPath (options.saveStatePath)))
            return *error;

    // Needs the writer closed, as the reset above does, so that the complete file is what moves
    // into place.
    if (! temporaryOutput.overwriteTargetFileWithTemporary())
        return "cannot write OUT " + quotedPath (options.outputPath);

    return report;
}

} // namespace vell::render
