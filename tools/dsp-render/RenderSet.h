#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vell::dsprender
{

// One rendered scenario: interleaved float samples and their shape.
struct Render
{
    std::string name;
    double sampleRate = 0.0;
    int numChannels = 0;
    std::vector<float> samples;

    std::int64_t numFrames() const noexcept { return numChannels > 0 ? (std::int64_t) samples.size() / numChannels : 0; }
};

// The samples as the harness stores them: 32-bit floats, little-endian, whatever the machine.
std::string littleEndianBytes (const std::vector<float>& samples);

// A folder of renders as the harness leaves it: NAME.f32 per scenario (raw 32-bit float,
// little-endian, interleaved) and manifest.txt, one line per scenario "NAME RATE CHANNELS
// FRAMES". Every file is written beside its final name and renamed into place, and the
// manifest last, so a folder with a manifest is complete.
class RenderSet
{
public:
    explicit RenderSet (std::filesystem::path folder);

    // Throws std::runtime_error when the file cannot be written; leaves no partial file.
    void add (const Render& render);
    void writeManifest() const;

    // Every render listed in the folder's manifest, in its order; throws std::runtime_error
    // when the manifest or a file is missing or does not match it.
    static std::vector<Render> read (const std::filesystem::path& folder);

private:
    std::filesystem::path folder;
    std::vector<std::string> manifestLines;
};

} // namespace vell::dsprender
