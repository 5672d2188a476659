#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <string>

namespace vell::testing
{

// A fresh directory under the system's temporary folder, removed with everything in it.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();

    juce::File file (const juce::String& name) const { return directory.getChildFile (name); }
    std::string path (const juce::String& name) const { return file (name).getFullPathName().toStdString(); }

    // Names of everything in the directory, sorted: shows stray temporary files.
    juce::StringArray listing() const;

private:
    juce::File directory;
};

struct AudioClip
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
};

// A deterministic test signal: a loud decaying tone with some noise, different per channel,
// rounded to 24 bits so every lossless format carries the same values.
AudioClip makeTestSignal (int numChannels, double sampleRate, int numFrames);

// Writes in the format the file name's extension asks for (wav, aiff, flac).
void writeAudioFile (const juce::File& file, const AudioClip& clip, int bitsPerSample);
AudioClip readAudioFile (const juce::File& file);

// Writes the clip and gives back what a reader gets from the file: the samples the renderer
// starts from (reading integer formats scales by JUCE's own factor, not exactly 2^-23).
AudioClip writeAndReadBack (const juce::File& file, const AudioClip& clip, int bitsPerSample);

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

} // namespace vell::testing
