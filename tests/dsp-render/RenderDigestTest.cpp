/*
 * Pins the digest of a render at three levels: the 64-bit hash, the hex text made from a list of
 * samples, and the text table that pairs scenario names with digests. The last test joins them: it
 * parses the committed table, renders each scenario, and compares the two sets of names and
 * digests in both directions.
 */
#include "RenderDigest.h"
#include "Scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vell::dsprender
{
namespace
{

TEST (RenderDigestTest, HashIsFnv1a64ByItsPublishedValues)
{
    EXPECT_EQ (fnv1a64 (""), 0xcbf29ce484222325ull);
    // FNV-1a xors a byte in before it multiplies; plain FNV-1 does the reverse and already differs
    // after one byte, so this value tells the two apart.
    EXPECT_EQ (fnv1a64 ("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (fnv1a64 ("foobar"), 0x85944171f73967e8ull);
}

TEST (RenderDigestTest, DigestIsOfTheLittleEndianSamplesAndSeesTheSignOfZero)
{
    // 1.0f is stored as 00 00 80 3f; the value was worked out apart from this code.
    EXPECT_EQ (renderDigest ({ 1.0f }), "4b72477f9c5c2f98");
    // The zeros compare equal as floats but differ in the top bit, so hashing by value would miss
    // the change.
    EXPECT_NE (renderDigest ({ 0.0f }), renderDigest ({ -0.0f }));
    EXPECT_EQ (digestTableLine ("one", { 1.0f }), "one 4b72477f9c5c2f98\n");
}

TEST (RenderDigestTest, TableReadsNamesAndDigestsAndRefusesAnythingElse)
{
    // The comment and the blank line are skipped, and b stays ahead of a: entries keep file order
    // and are not sorted.
    const auto table = parseDigestTable ("# note\nb 0123456789abcdef\n\na fedcba9876543210\n");
    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table[0], std::make_pair (std::string ("b"), std::string ("0123456789abcdef")));
    EXPECT_EQ (table[1], std::make_pair (std::string ("a"), std::string ("fedcba9876543210")));

    // In turn: no digest, 15 digits instead of 16, upper-case hex, and a third word.
    for (const char* bad : { "a\n", "a 0123456789abcde\n", "a 0123456789ABCDEF\n", "a 0123456789abcdef extra\n" })
        EXPECT_THROW (parseDigestTable (bad), std::runtime_error) << bad;
}

// Tolerances elsewhere let a change of one rounding through; this holds every render to the
// bits committed with it, so a refactor that changes the sound at all fails here by name.
TEST (RenderDigestTest, EveryScenarioRendersTheCommittedBits)
{
    std::ifstream file (TAVORN_RENDER_DIGESTS_FILE);
    ASSERT_TRUE (file) << "missing " << TAVORN_RENDER_DIGESTS_FILE;
    std::stringstream text;
    text << file.rdbuf();
    std::map<std::string, std::string> committed;
    for (const auto& [name, digest] : parseDigestTable (text.str()))
        EXPECT_TRUE (committed.emplace (name, digest).second) << "scenario listed twice: " << name;

    std::string changed, unlisted;
    int numChanged = 0;
    for (const auto& scenario : allScenarios())
    {
        const auto digest = renderDigest (render (scenario));
        const auto entry = committed.find (scenario.name);
        if (entry == committed.end())
            unlisted += "\n  " + scenario.name;
        else
        {
            if (entry->second != digest)
            {
                changed += "\n  " + scenario.name + " (committed " + entry->second + ", now " + digest + ")";
                ++numChanged;
            }
            // Erasing marks the name as seen, so whatever remains after the loop has no scenario.
            // It must come after the last use of entry, which it invalidates. A second scenario of
            // the same name would then be reported as unlisted.
            committed.erase (entry);
        }
    }
    std::string stale;
    for (const auto& [name, digest] : committed)
        stale += "\n  " + name;

    // One expectation covers all three lists, so a single run reports every difference together.
    EXPECT_TRUE (changed.empty() && unlisted.empty() && stale.empty())
        << (changed.empty() ? "" : std::to_string (numChanged) + " scenarios render different bits:" + changed + "\n")
        << (unlisted.empty() ? "" : "scenarios without a committed digest:" + unlisted + "\n")
        << (stale.empty() ? "" : "digests of scenarios the harness no longer has:" + stale + "\n")
        << "A refactor must leave every render identical. If the change of sound is meant, name it in\n"
           "its commit and rewrite the table with\n"
           "  build-dsp/tools/dsp-render/tavorn-dsp-render --digests > tests/dsp-render/render-digests.txt";
}

} // namespace
} // namespace vell::dsprender
