/*
 * Makes a repeatable audio signal, sends it through JUCE's file writers and readers, and compares
 * buffers bit for bit, with scratch directories that delete themselves to hold the files.
 * writeAndReadBack writes a clip and returns what the file decodes to. Failures are reported to
 * GoogleTest, not to the caller, so the calling code runs on after a failed write or read.
 */
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vell::testing
{

// ctest runs the tests of one binary in parallel processes: each needs a name no other
// process can pick at the same moment.
ScratchDirectory::ScratchDirectory()
    : directory (juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("tavorn-render-test-" + juce::String (juce::Time::getHighResolutionTicks())
                                                   + "-" + juce::String (juce::Random::getSystemRandom().nextInt64()),
                                               {}, false))
{
    directory.createDirectory();
}

ScratchDirectory::~ScratchDirectory()
{
    directory.deleteRecursively();
}

juce::StringArray ScratchDirectory::listing() const
{
    juce::StringArray names;
    for (const auto& entry : directory.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (entry.getFileName());
    // The file system promises no order; the case-sensitive sort makes listings comparable.
    names.sort (false);
    return names;
}

AudioClip makeTestSignal (int numChannels, double sampleRate, int numFrames)
{
    AudioClip clip { juce::AudioBuffer<float> (numChannels, numFrames), sampleRate, 24 };
    // The fixed seed gives equal arguments equal samples. One generator serves the channels in
    // turn, so channel 1's noise depends on numFrames.
    juce::Random noise (1234);
    constexpr float fullScale24 = 8388608.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double hz = 110.0 * (ch + 1);
        for (int i = 0; i < numFrames; ++i)
        {
            const double t = i / sampleRate;
            const double tone = 0.8 * std::exp (-3.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t);
            const double value = tone + 0.1 * (noise.nextDouble() * 2.0 - 1.0);
            // The peak stays within 0.8 + 0.1 = 0.9, clear of full scale. Each result is a whole
            // multiple of 2^-23, which a float holds exactly.
            clip.samples.setSample (ch, i, std::round ((float) value * fullScale24) / fullScale24);
        }
    }
    return clip;
}

void writeAudioFile (const juce::File& file, const AudioClip& clip, int bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    // FileOutputStream appends to an existing file, so old content has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), clip.sampleRate, (unsigned int) clip.samples.getNumChannels(),
                                 bitsPerSample, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once createWriterFor succeeds; releasing before the null check
    // would leak it on failure. The writer's destructor finishes the file, so it is complete on
    // return.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (clip.samples, 0, clip.samples.getNumSamples()));
}

AudioClip readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        // ASSERT_ macros need a void function, so this records the failure and returns an empty
        // clip.
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    AudioClip clip { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples),
                     reader->sampleRate, (int) reader->bitsPerSample };
    reader->read (&clip.samples, 0, clip.samples.getNumSamples(), 0, true, true);
    return clip;
}

AudioClip writeAndReadBack (const juce::File& file, const AudioClip& clip, int bitsPerSample)
{
    writeAudioFile (file, clip, bitsPerSample);
    return readAudioFile (file);
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    // Bits are compared, not values: 0.0f and -0.0f differ, while NaNs with equal bits match.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

} // namespace vell::testing
