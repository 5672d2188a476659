/*
 * Writes sets of renders to a temporary folder through RenderSet and checks what comes back, both
 * through its own reader and as raw bytes. A set is written by adding renders and then writing the
 * manifest; reading a folder without a manifest, or with a sample file cut short, must throw.
 */
#include "RenderSet.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <fstream>
#include <limits>

namespace vell::dsprender
{
namespace
{
namespace fs = std::filesystem;

class RenderSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and it holds the real path afterwards.
        auto pattern = (fs::temp_directory_path() / "tavorn-render-set-XXXXXX").string();
        ASSERT_NE (mkdtemp (pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all (folder); }

    fs::path folder;
};

TEST_F (RenderSetTest, ReadsBackEveryBitInManifestOrder)
{
    const Render stereo { "b-stereo", 48000.0, 2,
                          { -0.0f, std::numeric_limits<float>::denorm_min(), std::bit_cast<float> (0x7fc01234u), 1.0f, -1.5e-30f, 0.25f } };
    // Added second although its name sorts first, so the order check below fails if reading goes
    // by name.
    const Render mono { "a-mono", 44100.0, 1, { 0.1f, 0.2f, 0.3f } };
    {
        // The block destroys the writer before the folder is read.
        RenderSet set (folder);
        set.add (stereo);
        set.add (mono);
        set.writeManifest();
    }

    const auto read = RenderSet::read (folder);
    ASSERT_EQ (read.size(), 2u);
    for (size_t r = 0; r < 2; ++r)
    {
        const auto& expected = r == 0 ? stereo : mono;
        EXPECT_EQ (read[r].name, expected.name);
        EXPECT_EQ (read[r].sampleRate, expected.sampleRate);
        EXPECT_EQ (read[r].numChannels, expected.numChannels);
        ASSERT_EQ (read[r].samples.size(), expected.samples.size());
        // Compared as bits because a NaN never equals itself and -0.0f equals 0.0f.
        for (size_t i = 0; i < expected.samples.size(); ++i)
            EXPECT_EQ (std::bit_cast<std::uint32_t> (read[r].samples[i]), std::bit_cast<std::uint32_t> (expected.samples[i])) << i;
    }

    for (const auto& entry : fs::directory_iterator (folder))
        EXPECT_NE (entry.path().extension(), ".partial") << entry.path();
}

TEST_F (RenderSetTest, SamplesAreLittleEndianWhateverTheMachine)
{
    {
        RenderSet set (folder);
        set.add ({ "one", 48000.0, 1, { 1.0f } }); // 0x3f800000
        set.writeManifest();
    }
    std::ifstream file (folder / "one.f32", std::ios::binary);
    // Zeroed first, so a missing or short file fails the 0x80 and 0x3f checks.
    unsigned char bytes[4] {};
    file.read ((char*) bytes, 4);
    EXPECT_EQ (bytes[0], 0x00);
    EXPECT_EQ (bytes[2], 0x80);
    EXPECT_EQ (bytes[3], 0x3f);
}

TEST_F (RenderSetTest, RefusesAFolderThatDoesNotMatchItsManifest)
{
    EXPECT_THROW (RenderSet::read (folder), std::runtime_error); // no manifest: not finished

    {
        RenderSet set (folder);
        set.add ({ "cut", 48000.0, 2, { 0.0f, 0.0f, 0.0f, 0.0f } });
        set.writeManifest();
    }
    // Two stereo frames take 4 samples of 4 bytes, 16 in all. Cutting to 12 leaves three whole
    // floats but one and a half frames.
    fs::resize_file (folder / "cut.f32", 12);
    EXPECT_THROW (RenderSet::read (folder), std::runtime_error);
}
} // namespace
} // namespace vell::dsprender
