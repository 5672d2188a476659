#pragma once

#include <string>
#include <vector>

namespace vell::host
{

// Audio as the host's tools exchange it: 32-bit float WAV, channels held separately.
struct Audio
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    int numChannels() const noexcept { return (int) channels.size(); }
    long long numFrames() const noexcept { return channels.empty() ? 0 : (long long) channels[0].size(); }
};

// Reads a 32-bit float WAV (plain or extensible format). Throws std::runtime_error naming what
// is wrong with the file.
Audio readFloatWav (const std::string& path);

// Writes a 32-bit float WAV. Throws std::runtime_error when the file cannot be written.
void writeFloatWav (const std::string& path, const Audio& audio);

} // namespace vell::host
