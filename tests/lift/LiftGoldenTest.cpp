#include "LiftTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// A fixed one-second stereo block per voice at 48 kHz, with Lift rising from 0.5 to 1 over the
// first half second, summarised by a few samples and the energy of each channel. Any change of
// a voice's arithmetic shows up here. After an intended change, regenerate with
// TAVORN_REGENERATE_GOLDEN=1 and review the diff of the golden file.
namespace vell
{
namespace
{

using namespace test;

constexpr int goldenFrames = 48000;
constexpr std::array<int, 6> probeFrames { 257, 4801, 12000, 24000, 30011, 47999 };

struct GoldenSummary
{
    std::map<std::string, double> values; // key "<frame>.<channel>" or "energy.<channel>"
};

GoldenSummary renderGolden (int style)
{
    SingleVoiceBank voice (style, studioRate, 2);
    TestNoise noise (4242u);
    GoldenSummary summary;
    double energy[2] = {};

    for (int n = 0; n < goldenFrames; ++n)
    {
        const float lift = n < goldenFrames / 2 ? 0.5f + (float) n / (float) goldenFrames : 1.0f;
        const float tone = 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * n / studioRate);
        float frame[2] = { 0.5f * noise.next() + tone, 0.5f * noise.next() - tone };
        voice.process (frame, lift);

        for (int c = 0; c < 2; ++c)
        {
            energy[c] += (double) frame[c] * frame[c];
            for (const int probe : probeFrames)
                if (probe == n)
                    summary.values[std::to_string (n) + "." + std::to_string (c)] = frame[c];
        }
    }

    for (int c = 0; c < 2; ++c)
        summary.values["energy." + std::to_string (c)] = energy[c];
    return summary;
}

std::map<std::string, double> readGoldenFile()
{
    std::map<std::string, double> values;
    std::ifstream file (TAVORN_LIFT_GOLDEN_FILE);
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string voice, key;
        double value = 0.0;
        fields >> voice >> key >> value;
        values[voice + ":" + key] = value;
    }
    return values;
}

TEST (LiftGolden, EveryVoiceRendersItsStoredBlock)
{
    if (const char* flag = std::getenv ("TAVORN_REGENERATE_GOLDEN"); flag != nullptr && std::string (flag) == "1")
    {
        std::ofstream file (TAVORN_LIFT_GOLDEN_FILE);
        file << "# Lift voices, 48 kHz stereo, 1 s of noise plus a 220 Hz tone, Lift 0.5 -> 1 over 0.5 s\n";
        file << "# voice key value (key: frame.channel or energy.channel)\n";
        file.precision (9);
        for (int style = 0; style < numLiftStyles; ++style)
            for (const auto& [key, value] : renderGolden (style).values)
                file << voiceName (style) << ' ' << key << ' ' << value << '\n';
        GTEST_SKIP() << "golden file regenerated: " << TAVORN_LIFT_GOLDEN_FILE;
    }

    const auto stored = readGoldenFile();
    ASSERT_FALSE (stored.empty()) << "missing " << TAVORN_LIFT_GOLDEN_FILE;

    for (int style = 0; style < numLiftStyles; ++style)
    {
        for (const auto& [key, value] : renderGolden (style).values)
        {
            const auto name = std::string (voiceName (style)) + ":" + key;
            const auto found = stored.find (name);
            ASSERT_NE (found, stored.end()) << name;

            // Tight enough to catch any change of arithmetic, loose enough for a libm whose
            // sine or exp2 differs in the last bit.
            const bool isEnergy = key.rfind ("energy", 0) == 0;
            const double tolerance = isEnergy ? 1e-5 * std::abs (found->second) : 2e-5;
            EXPECT_NEAR (value, found->second, tolerance) << name;
        }
    }
}

} // namespace
} // namespace vell
