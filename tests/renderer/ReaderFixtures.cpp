/*
 * Turns the manifest in the fixture folder into a list of ReaderFixture records. Each manifest
 * line is split at tabs into a name, a kind and whatever that kind needs; a samples line also
 * loads its expected audio from a .f32 file beside the fixture. Callers take the whole list or
 * look one up by name, and both draw on one static vector, so the references they get stay good
 * until the program ends.
 */
#include "ReaderFixtures.h"

#include "renderer/OutputFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace vell::testing
{
namespace
{
    std::vector<float> loadFloats (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        std::vector<float> floats (bytes.size() / sizeof (float));
        // The division above rounds down: 10 bytes give 2 floats and the last 2 bytes are dropped.
        std::memcpy (floats.data(), bytes.data(), floats.size() * sizeof (float));
        return floats;
    }

    std::vector<ReaderFixture> loadFixtures (const std::string& folder)
    {
        std::vector<ReaderFixture> fixtures;
        std::ifstream manifest (folder + "/manifest");
        // This failure does not stop the function: the loop finds no lines and the list comes back
        // empty.
        if (! manifest)
            ADD_FAILURE() << "no " << folder << "/manifest: the build writes it (target tavorn_reader_fixtures)";
        for (std::string line; std::getline (manifest, line);)
        {
            std::istringstream fields (line);
            ReaderFixture fixture;
            std::string kind;
            std::getline (fields, fixture.name, '\t');
            std::getline (fields, kind, '\t');
            fixture.path = folder + "/" + fixture.name;
            if (kind == "samples")
            {
                fixture.expect = ReaderFixture::Expect::samples;
                fields >> fixture.channels >> fixture.sampleRate;
                fixture.oracle = loadFloats (fixture.path + ".f32");
            }
            else if (kind == "refused")
            {
                fixture.expect = ReaderFixture::Expect::refused;
                std::getline (fields, fixture.refusal);
            }
            else
                fixture.expect = ReaderFixture::Expect::agrees;
            fixtures.push_back (std::move (fixture));
        }
        return fixtures;
    }
} // namespace

std::string ReaderFixture::refusalFor (const std::string& givenAs) const
{
    auto text = refusal;
    // Only the first {path} is replaced, and 6 is its length.
    if (const auto at = text.find ("{path}"); at != std::string::npos)
        text.replace (at, 6, render::quotedPath (givenAs));
    return text;
}

const std::vector<ReaderFixture>& readerFixtures()
{
    // Read on the first call only, so a missing manifest is reported against whichever test asks
    // first.
    static const auto fixtures = loadFixtures (TAVORN_READER_FIXTURES);
    return fixtures;
}

const ReaderFixture& readerFixture (const std::string& name)
{
    for (const auto& fixture : readerFixtures())
        if (fixture.name == name)
            return fixture;
    throw std::runtime_error ("no reader fixture " + name);
}

} // namespace vell::testing
