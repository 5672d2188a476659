/*
 * Stores renders as raw sample files with a text manifest, and loads them back. Samples pass
 * through an explicit little-endian byte string in both directions, so a folder can move between
 * machines. Adding a render writes its samples at once but only remembers its manifest line; the
 * manifest reaches the disk when writeManifest is called, which belongs after the last add.
 * Reading starts from the manifest and checks each sample file against it.
 */
#include "RenderSet.h"

#include <bit>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vell::dsprender
{
namespace
{
// Writes through a sibling file and renames it over the target, so the target is either
// absent, the previous complete file or the new complete file.
void writeWhole (const std::filesystem::path& target, const std::string& bytes)
{
    auto partial = target;
    // Appends to the file name without a separator, so the partial file shares the target's folder
    // and the rename stays within one file system.
    partial += ".partial";
    {
        std::ofstream file (partial, std::ios::binary | std::ios::trunc);
        file.write (bytes.data(), (std::streamsize) bytes.size());
        // Closing flushes what is still buffered, so a late failure such as a full disk shows in
        // the check below.
        file.close();
        if (! file)
        {
            std::error_code ignored;
            std::filesystem::remove (partial, ignored);
            throw std::runtime_error ("cannot write " + target.string());
        }
    }
    std::filesystem::rename (partial, target);
}

std::vector<float> floatsFromLittleEndian (const std::string& bytes)
{
    std::vector<float> samples (bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        std::uint32_t bits = 0;
        // Lowest byte first: 1.0f has the bits 0x3f800000 and is stored as 00 00 80 3f. The
        // unsigned char cast stops a byte of 0x80 or more from filling the higher bits with ones.
        for (size_t b = 0; b < 4; ++b)
            bits |= (std::uint32_t) (unsigned char) bytes[i * 4 + b] << (8 * b);
        samples[i] = std::bit_cast<float> (bits);
    }
    return samples;
}

std::string readWhole (const std::filesystem::path& path)
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
        throw std::runtime_error ("cannot read " + path.string());
    std::ostringstream bytes;
    // An empty file makes this insertion set the string stream's fail bit, but str() still returns
    // an empty string.
    bytes << file.rdbuf();
    return bytes.str();
}
} // namespace

std::string littleEndianBytes (const std::vector<float>& samples)
{
    std::string bytes (samples.size() * 4, '\0');
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto bits = std::bit_cast<std::uint32_t> (samples[i]);
        for (size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = (char) (unsigned char) (bits >> (8 * b));
    }
    return bytes;
}

RenderSet::RenderSet (std::filesystem::path where) : folder (std::move (where))
{
    std::filesystem::create_directories (folder);
}

void RenderSet::add (const Render& render)
{
    writeWhole (folder / (render.name + ".f32"), littleEndianBytes (render.samples));
    std::ostringstream line;
    // 17 significant digits bring any double back exactly; a whole rate such as 44100 still prints
    // as 44100.
    line.precision (17);
    line << render.name << ' ' << render.sampleRate << ' ' << render.numChannels << ' ' << render.numFrames() << '\n';
    // Reached only once the sample file is in place, so a failed write leaves no manifest line.
    manifestLines.push_back (line.str());
}

void RenderSet::writeManifest() const
{
    std::string text;
    for (const auto& line : manifestLines)
        text += line;
    writeWhole (folder / "manifest.txt", text);
}

std::vector<Render> RenderSet::read (const std::filesystem::path& folder)
{
    std::istringstream manifest (readWhole (folder / "manifest.txt"));
    std::vector<Render> renders;
    std::string line;
    while (std::getline (manifest, line))
    {
        if (line.empty())
            continue;
        std::istringstream fields (line);
        Render render;
        std::int64_t frames = 0;
        if (! (fields >> render.name >> render.sampleRate >> render.numChannels >> frames) || render.numChannels < 1)
            throw std::runtime_error ("unreadable manifest line in " + folder.string() + ": " + line);
        render.samples = floatsFromLittleEndian (readWhole (folder / (render.name + ".f32")));
        // Both tests are needed because numFrames rounds down: 5 samples in 2 channels give 2
        // frames, which may match the manifest, but 5 is not 2 * 2.
        if (render.numFrames() != frames || (std::int64_t) render.samples.size() != frames * render.numChannels)
            throw std::runtime_error (render.name + ".f32 in " + folder.string() + " does not hold the frames its manifest lists");
        renders.push_back (std::move (render));
    }
    return renders;
}

} // namespace vell::dsprender
