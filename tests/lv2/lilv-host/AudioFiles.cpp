/*
 * Writes and reads two-channel audio through libsndfile, converting between one vector per channel
 * and the interleaved frames the library works in. Failures, short transfers included, are thrown
 * as std::runtime_error, and an opened handle is closed before any check that can throw on its
 * result.
 */
#include "AudioFiles.h"

#include <sndfile.h>

#include <stdexcept>

namespace lv2host
{
void writeFloatWav (const std::filesystem::path& file, const StereoAudio& audio, int sampleRate)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* handle = sf_open (file.c_str(), SFM_WRITE, &info);
    if (handle == nullptr)
        throw std::runtime_error ("cannot write " + file.string() + ": " + sf_strerror (nullptr));
    // The left channel sets the length, so the right one must hold at least as many samples.
    const size_t frames = audio.at (0).size();
    std::vector<float> interleaved (frames * 2);
    for (size_t i = 0; i < frames; ++i)
        for (size_t channel = 0; channel < 2; ++channel)
            interleaved[i * 2 + channel] = audio[channel][i];
    // Counts frames, not samples: one frame is a left and right pair.
    const auto written = sf_writef_float (handle, interleaved.data(), static_cast<sf_count_t> (frames));
    sf_close (handle);
    if (written != static_cast<sf_count_t> (frames))
        throw std::runtime_error ("cannot write " + file.string());
}

StereoAudio readStereo (const std::filesystem::path& file, int& sampleRate)
{
    // The empty braces zero the format field, as libsndfile expects when opening a file for
    // reading.
    SF_INFO info {};
    SNDFILE* handle = sf_open (file.c_str(), SFM_READ, &info);
    if (handle == nullptr)
        throw std::runtime_error ("cannot read " + file.string() + ": " + sf_strerror (nullptr));
    if (info.channels != 2)
    {
        sf_close (handle);
        throw std::runtime_error (file.string() + " is not stereo");
    }
    std::vector<float> interleaved (static_cast<size_t> (info.frames) * 2);
    const auto read = sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);
    if (read != info.frames)
        throw std::runtime_error ("cannot read " + file.string());
    // Set only after a complete read, so a throw leaves the caller's value alone.
    sampleRate = info.samplerate;
    StereoAudio audio (2, std::vector<float> (static_cast<size_t> (info.frames)));
    for (size_t i = 0; i < audio[0].size(); ++i)
        for (size_t channel = 0; channel < 2; ++channel)
            audio[channel][i] = interleaved[i * 2 + channel];
    return audio;
}
} // namespace lv2host
