#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vell::render
{

// Standard input as the framework's readers see it: read once, front to back. A reader's jump
// forward is made only when it next reads (so skipping a chunk of unknown length past the
// sample data costs nothing), and a jump back fails. It remembers where the stream ended.
class ForwardOnlyStream final : public juce::InputStream
{
public:
    explicit ForwardOnlyStream (int descriptorToRead) : descriptor (descriptorToRead) {}

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return ended; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return target; }
    bool setPosition (juce::int64 newPosition) override;

    bool reachedEnd() const noexcept { return ended; }
    // Bytes the stream held from the last place a reader asked for to its end.
    std::int64_t bytesAfterLastRequest() const noexcept { return consumed - lastRequest; }

private:
    bool skipTo (std::int64_t position);

    const int descriptor;
    std::int64_t consumed = 0, target = 0, lastRequest = 0;
    bool ended = false;
};

struct InputFile
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::int64_t frames = 0;         // what will be rendered
    std::int64_t promisedFrames = 0; // what the header says; more than `frames` when cut short

    // Standard input: its length shows only when it ends. The reader owns the stream.
    ForwardOnlyStream* stream = nullptr;
    bool lengthUnknown = false; // the header left the length open, as a writer into a pipe does

    // For a stream that has ended during the read starting at `firstFrame`: the frames it held.
    std::optional<std::int64_t> framesHeldIfEnded (std::int64_t firstFrame) const;
};

// Opens IN for reading, or names what is wrong with it: missing, a directory, unreadable, a
// format the framework cannot read, more than two channels, or data cut short (unless
// allowTruncated, which renders what is there). "-" reads a WAV stream from standard input,
// whose length is checked as it ends.
std::variant<InputFile, std::string> openInputFile (const std::string& path, bool allowTruncated);

// "'in.wav' is cut short: its header promises 1.000 s of audio but it holds ...".
std::string cutShortMessage (const std::string& path, std::int64_t promisedFrames, std::int64_t present, double sampleRate);

} // namespace vell::render
