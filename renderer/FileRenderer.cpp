/*
 * Renders one audio file through the processor and writes the result, plus the processor's state
 * and a report picture when asked for. renderFile opens the input, plans and checks the
 * destinations, and only then opens OUT. Its loop carries one block at a time from the reader
 * through the processor to the writer, while the meters and the timeline take figures from that
 * same block between the steps. The extra files are written after the loop and the commits come
 * last, so an error met earlier returns before any file is committed. Errors travel as message
 * strings, in an optional or a variant.
 */
#include "FileRenderer.h"

#include "AudioFileWriter.h"
#include "InputFile.h"
#include "RenderMeters.h"
#include "OutputFile.h"
#include "NumberText.h"
#include "ProcessorSettings.h"
#include "RenderTimeline.h"
#include "ReportPicture.h"

#include <unistd.h>

namespace vell::render
{
namespace
{
    using Failure = std::optional<std::string>;

    // A file the run will write, once resolved and checked.
    struct Destination
    {
        std::string role; // "OUT", "state", "report"
        std::string givenPath;
        ResolvedPath resolved;
    };

    // Pipes count as devices here as well as character devices, so two outputs may share either
    // one.
    bool isDevice (const ResolvedPath& path)
    {
        return path.kind == ResolvedPath::Kind::characterDevice || path.kind == ResolvedPath::Kind::fifo;
    }

    // Every file the run reads, against every file it writes and those against each other, by
    // what they are rather than how they are named: "./x/../a.wav", a symlink or a hard link to
    // IN is IN. Devices are the exception: anything may go to /dev/null twice.
    Failure checkNothingIsWrittenOverWhatIsRead (const std::string& inputPath, const std::string& statePath,
                                                  const std::vector<Destination>& destinations)
    {
        struct Source
        {
            std::string description;
            // Empty when the path could not be followed. Such a source is left out of the
            // comparison, and the reason is dropped, because this check only looks for clashes.
            std::optional<ResolvedPath> resolved;
            bool isLoadedState;
        };
        std::vector<Source> sources;
        std::string ignored;
        sources.push_back ({ "the input file " + quotedPath (inputPath),
                             inputPath == standardStreamName ? standardStream (STDIN_FILENO) : resolvePath (inputPath, ignored), false });
        if (! statePath.empty())
            sources.push_back ({ "the state file read with --state", resolvePath (statePath, ignored), true });

        for (size_t i = 0; i < destinations.size(); ++i)
        {
            const auto& destination = destinations[i];
            const auto refuse = [&] (const std::string& what)
            { return "cannot write " + destination.role + " " + quotedPath (destination.givenPath) + ": it is " + what; };

            for (const auto& source : sources)
            {
                // Saving the state over the state that was loaded is asked for, not an accident.
                if (destination.role == "state" && source.isLoadedState)
                    continue;
                // A terminal read from is not overwritten by being written to; a pipe would
                // feed the render back into itself.
                if (source.resolved && destination.resolved.isSameFileAs (*source.resolved)
                    && source.resolved->kind != ResolvedPath::Kind::characterDevice)
                    return refuse (source.description);
            }

            // Comparing only with earlier destinations covers each pair once and never sets a file
            // against itself. The message is worded from the later one, so the order OUT, state,
            // report decides which is refused.
            for (size_t j = 0; j < i; ++j)
                if (destination.resolved.isSameFileAs (destinations[j].resolved) && ! isDevice (destination.resolved))
                    return refuse (destinations[j].role + " " + quotedPath (destinations[j].givenPath) + " too");
        }
        return std::nullopt;
    }

    // Resolves and checks each requested output without opening it. An empty path means the output
    // was not asked for and gets no entry, which is how findDestination later comes to return null
    // for it. The first problem ends the planning, and the clash check runs last because it needs
    // the whole list.
    std::variant<std::vector<Destination>, std::string> planDestinations (const RenderOptions& options)
    {
        std::vector<Destination> destinations;
        for (const auto& [role, path] : { std::pair<std::string, std::string> { "OUT", options.outputPath },
                                          { "state", options.saveStatePath },
                                          { "report", options.reportPath } })
        {
            if (path.empty())
                continue;

            std::string whyNot;
            const auto resolved = path == standardStreamName ? std::optional (standardStream (STDOUT_FILENO)) : resolvePath (path, whyNot);
            if (! resolved)
                return "cannot write " + role + " " + quotedPath (path) + ": " + whyNot;
            if (auto problem = OutputFile::check (*resolved, path, role))
                return *problem;
            destinations.push_back ({ role, path, *resolved });
        }

        if (auto problem = checkNothingIsWrittenOverWhatIsRead (options.inputPath, options.statePath, destinations))
            return *problem;
        return destinations;
    }

    // The pointer leads into the caller's vector, so it holds only while that vector lives and is
    // not changed.
    const Destination* findDestination (const std::vector<Destination>& destinations, const std::string& role)
    {
        for (const auto& destination : destinations)
            if (destination.role == role)
                return &destination;
        return nullptr;
    }

    std::variant<std::unique_ptr<OutputFile>, std::string> openDestination (const Destination& destination)
    {
        return OutputFile::open (destination.resolved, destination.givenPath, destination.role);
    }

    juce::AudioChannelSet channelSetFor (int numChannels)
    {
        return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }

    // Input and output get the same channel set, so a mono file is processed as mono to mono.
    // False means the processor would not take that layout.
    bool matchBusesToFile (TavornProcessor& processor, int numChannels)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetFor (numChannels));
        layout.outputBuses.add (channelSetFor (numChannels));
        return processor.setBusesLayout (layout);
    }

    // Reads the next stretch of input into the block and leaves silence after the input's end.
    bool fillBlock (juce::AudioFormatReader& reader, std::int64_t inputFrames, juce::AudioBuffer<float>& block,
                    int length, std::int64_t position)
    {
        // The read below fills only the frames the input still has, so clearing first is what
        // makes the rest silent. With 100 frames left and a length of 512, 100 are read and 412
        // stay at zero. Past the end of the input nothing is read, and the processor is fed
        // silence for its tail.
        block.clear();
        const auto inputLeft = inputFrames - position;
        if (inputLeft <= 0)
            return true;

        const int samplesToRead = (int) std::min<std::int64_t> (inputLeft, length);
        return reader.read (&block, 0, samplesToRead, position, true, true);
    }

    // The largest absolute sample over all channels in the first `length` frames. A length of 0,
    // as for the input side during the tail, gives 0.
    float peakOf (const juce::AudioBuffer<float>& block, int length)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            peak = std::max (peak, block.getMagnitude (ch, 0, length));
        return peak;
    }

    // The frames up to the next stretch boundary: the block size, and with ramps also the next
    // control point, so the parameters move at the same frames whatever the block size.
    int nextStretch (const RenderOptions& options, std::int64_t position, std::int64_t end)
    {
        auto length = std::min<std::int64_t> (options.blockSize, end - position);
        // A stretch may end on a control point but never crosses one, so with a ramp set the
        // render loop's test for a position divisible by the interval meets every control point.
        if (options.massRamp || options.liftRamp)
            length = std::min<std::int64_t> (length, controlIntervalFrames - position % controlIntervalFrames);
        return (int) length;
    }

    // A ramp whose points lie after the input cannot be heard out to its end (ramps run on
    // through the tail, which is still silence going in).
    void noteRampsPastTheEnd (const RenderOptions& options, RenderReport& report)
    {
        // Both lengths are read from the report, so this has to run after the loop, which may have
        // shortened them for a stream or a truncated file.
        const double inputEnd = (double) report.inputFrames / report.sampleRate;
        const double outputEnd = (double) report.outputFrames / report.sampleRate;
        for (const auto& [name, ramp] : { std::pair { "--mass-ramp", &options.massRamp }, { "--lift-ramp", &options.liftRamp } })
        {
            if (! *ramp || (*ramp)->getPoints().back().seconds <= inputEnd)
                continue;
            char text[256];
            std::snprintf (text, sizeof (text), "%s has points up to %s s, past the end of IN at %.3f s (%.3f s with the tail)",
                           name, formatNumber ((float) (*ramp)->getPoints().back().seconds).c_str(), inputEnd, outputEnd);
            report.warnings.push_back (text);
        }
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        // A path ending in a slash is kept whole, since cutting it there would leave an empty
        // name; a path without a slash is already a name.
        return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr (slash + 1);
    }

    // The files by name, and the settings as typed without their dashes: "mass 0.6, lift-ramp 0:0,8:1".
    ReportCaption captionFor (const RenderOptions& options)
    {
        ReportCaption caption { nameOf (options.inputPath) + " -> " + nameOf (options.outputPath), {} };
        for (auto argument : options.perFileArguments)
        {
            // Matches by prefix, so every argument beginning with --report stays out of the
            // caption.
            if (argument.rfind ("--report", 0) == 0)
                continue;
            // Takes off the two leading dashes, then only the first equals sign becomes a space:
            // "--mass=0.6" turns into "mass 0.6".
            argument.erase (0, 2);
            if (const auto equals = argument.find ('='); equals != std::string::npos)
                argument[equals] = ' ';
            caption.settings += (caption.settings.empty() ? "" : ", ") + argument;
        }
        return caption;
    }

    Failure saveState (TavornProcessor& processor, OutputFile& file)
    {
        juce::MemoryBlock bytes;
        processor.getStateInformation (bytes);
        if (! file.writeData (bytes.getData(), bytes.getSize()))
            return file.failure();
        return std::nullopt;
    }
} // namespace

std::variant<RenderReport, std::string> renderFile (const RenderOptions& options, const ProgressCallback& onProgress)
{
    // Every file is looked at before anything is written.
    auto opened = openInputFile (options.inputPath, options.allowTruncated);
    if (auto* error = std::get_if<std::string> (&opened))
        return *error;
    // These references point into `opened`, which has to stay in place until the render is done;
    // the same goes for `planned` and the destinations.
    auto& input = std::get<InputFile> (opened);
    auto& reader = *input.reader;

    auto planned = planDestinations (options);
    if (auto* error = std::get_if<std::string> (&planned))
        return *error;
    const auto& destinations = std::get<std::vector<Destination>> (planned);

    RenderReport report;
    report.numChannels = (int) reader.numChannels;
    report.sampleRate = reader.sampleRate;
    report.inputFrames = input.frames;
    report.promisedInputFrames = input.promisedFrames;
    report.integerOutput = options.sampleFormat() != SampleFormat::float32;

    TavornProcessor processor;
    if (! matchBusesToFile (processor, report.numChannels))
        return std::string ("the plug-in refused a ") + (report.numChannels == 1 ? "mono" : "stereo") + " layout";

    if (! options.statePath.empty())
        if (auto error = loadStateFile (processor, juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (options.statePath))))
            return *error;

    // Applied after the state file is loaded, so the settings from the options land on top of it.
    // The other way round, loading the state could replace them.
    applySettings (processor, options);

    // Asked for after the state and the settings are in, so that any effect they have on the tail
    // is counted. Half a second at 48000 Hz adds 24000 frames.
    const auto tailFrames = (std::int64_t) std::llround (processor.getTailLengthSeconds() * report.sampleRate);
    report.outputFrames = report.inputFrames + tailFrames;

    auto outputOpened = openDestination (*findDestination (destinations, "OUT"));
    if (auto* error = std::get_if<std::string> (&outputOpened))
        return *error;
    auto& output = *std::get<std::unique_ptr<OutputFile>> (outputOpened);

    auto writerMade = AudioFileWriter::create (output, { options.container, options.sampleFormat(), options.dither,
                                                         report.sampleRate, report.numChannels, options.blockSize });
    if (auto* error = std::get_if<std::string> (&writerMade))
        return *error;
    auto& writer = *std::get<std::unique_ptr<AudioFileWriter>> (writerMade);

    // The processor must know that it runs offline, and at which rate and largest block, before
    // prepareToPlay sets it up. No later block is longer than options.blockSize, which keeps to
    // what is announced here.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (report.sampleRate, options.blockSize);
    processor.prepareToPlay (report.sampleRate, options.blockSize);

    juce::AudioBuffer<float> block (report.numChannels, options.blockSize);
    juce::MidiBuffer noMidi;
    const auto& meters = processor.getMeters();
    RenderMeters loudness (report.numChannels, report.sampleRate, options.blockSize);
    RenderTimeline timeline;

    for (std::int64_t position = 0; position < report.outputFrames;)
    {
        int length = nextStretch (options, position, report.outputFrames);
        // The buffer takes the exact length of the stretch because processBlock works on the whole
        // buffer. The last argument reuses the memory allocated at full block size, and old
        // content need not be kept since fillBlock clears it.
        block.setSize (report.numChannels, length, false, false, true);

        if (! fillBlock (reader, report.inputFrames, block, length, position))
            return "cannot read " + quotedPath (options.inputPath) + ": the file ends early";
        if (auto refusal = input.damageRefusal (options.inputPath, options.allowTruncated))
            return *refusal;

        // A stream's length shows when it ends: the tail starts there, as after a file.
        if (const auto held = input.framesHeldIfEnded (position); held && *held < report.inputFrames)
        {
            // Ending early is an error only where the input promised a length and truncation was
            // not allowed. Otherwise the lengths shrink to what was held, and inputFrames then
            // equals that count, so the same figure does not bring the loop in here again.
            if (! input.lengthUnknown && ! options.allowTruncated)
                return cutShortMessage (options.inputPath, report.promisedInputFrames, *held, report.sampleRate);
            report.inputFrames = *held;
            report.outputFrames = *held + tailFrames;
            if (input.lengthUnknown)
                report.promisedInputFrames = *held;
            // With position 1024, 1100 frames held and a length of 512, 76 frames are real and the
            // other 436 are cleared.
            const int heldInBlock = (int) (*held - position);
            for (int ch = 0; ch < report.numChannels; ++ch)
                block.clear (ch, heldInBlock, length - heldInBlock); // a frame cut in half is not one
            // The end has moved closer, so the stretch is measured again. Continuing that example
            // with a tail of 200 frames, the output now ends at 1300 and the length drops from 512
            // to 276.
            length = nextStretch (options, position, report.outputFrames);
            // Content is kept this time, because the block already holds the input just read.
            block.setSize (report.numChannels, length, true, false, true);
        }

        // Frames of this block that come from the input. In the tail the difference is negative
        // and the clamp makes it 0, so silence fed to the processor is not measured as input.
        const int inputInBlock = (int) juce::jlimit<std::int64_t> (0, length, report.inputFrames - position);
        loudness.takeInput (block.getArrayOfReadPointers(), inputInBlock);
        RenderTimeline::Slice stretch;
        // Taken before processBlock, which overwrites the input with the output in the same
        // buffer.
        stretch.inputPeak = peakOf (block, inputInBlock);

        // Parameters move before the block is processed, so a control point takes effect from its
        // own frame onwards.
        if (position % controlIntervalFrames == 0)
            applyAutomation (processor, options, (double) position / report.sampleRate);
        processor.processBlock (block, noMidi);

        stretch.outputPeak = peakOf (block, length);
        stretch.gainReductionDb = MeterValues::read (meters.gainReductionDb);
        stretch.liftHighPassHz = MeterValues::read (meters.liftHighPassHz);
        stretch.ambienceLevel = MeterValues::read (meters.ambienceLevel);
        timeline.add (length, stretch);
        report.deepestGainReductionDb = std::max (report.deepestGainReductionDb, stretch.gainReductionDb);
        report.noteLiftHighPass (stretch.liftHighPassHz);

        // This peak was measured before writer.write, which leaves the written samples in the
        // block; measured later, it would no longer be the level before quantising.
        report.outputPeakBeforeQuantising = std::max (report.outputPeakBeforeQuantising, stretch.outputPeak);

        // The output's figures are those of the file: the block now holds what was written.
        if (! writer.write (block, length))
            return output.failure();
        // The last argument places the block against the end of the input: negative while input
        // follows, 0 where it ends inside the block, positive in the tail. For 1100 input frames
        // in blocks of 512, positions 512, 1024 and 1536 give -76, 0 and 436.
        loudness.takeOutput (block.getArrayOfReadPointers(), length, position + inputInBlock - report.inputFrames);

        position += length;
        // While the input's length is unknown, outputFrames is not the real total, so no fraction
        // is reported.
        if (onProgress && ! input.lengthUnknown)
            onProgress ((double) position / (double) report.outputFrames);
    }

    processor.releaseResources();
    writer.finish();
    report.clippedSamples = writer.clippedSamples();
    // Completes the report's figures before the picture is drawn from them below.
    loudness.finish (report);
    noteRampsPastTheEnd (options, report);

    // The state and the picture are made complete too before any file takes its name.
    std::unique_ptr<OutputFile> stateFile, reportFile;
    if (const auto* destination = findDestination (destinations, "state"))
    {
        auto made = openDestination (*destination);
        if (auto* error = std::get_if<std::string> (&made))
            return *error;
        stateFile = std::move (std::get<std::unique_ptr<OutputFile>> (made));
        if (auto error = saveState (processor, *stateFile))
            return *error;
    }
    if (const auto* destination = findDestination (destinations, "report"))
    {
        auto made = openDestination (*destination);
        if (auto* error = std::get_if<std::string> (&made))
            return *error;
        reportFile = std::move (std::get<std::unique_ptr<OutputFile>> (made));
        if (auto error = writeReportPicture (*reportFile, timeline, report, captionFor (options)))
            return *error;
    }

    // Files that were not asked for are null and passed over. OUT is committed first, and a commit
    // that fails returns at once, so the ones after it are not attempted.
    for (auto* file : { &output, stateFile.get(), reportFile.get() })
        if (file != nullptr)
            if (auto error = file->commit())
                return *error;

    return report;
}

} // namespace vell::render
