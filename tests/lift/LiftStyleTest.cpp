#include "lift/LiftVoiceCatalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vell
{
namespace
{

// The style table as the selector, the command line and the host meet it: each style's number,
// name and word, and what its voice tells the engine and the editor.
TEST (LiftStyleTable, EachStyleDescribesItself)
{
    struct Row
    {
        std::string_view name, word;
        bool holdsLiftWhileGateCloses, hasRisingLayer, clipsOutput;
    };
    const Row rows[] = {
        { "Classic", "classic", false, false, false }, { "Air", "air", false, false, true },
        { "Spiral", "spiral", false, false, false },   { "Surge", "surge", false, false, true },
        { "Ascend", "ascend", false, true, true },     { "Bloom", "bloom", true, false, true },
    };

    ASSERT_EQ (numLiftStyles, (int) std::size (rows));
    EXPECT_EQ (numLiftProfiles, 4);

    for (int style = 0; style < numLiftStyles; ++style)
    {
        const auto& row = rows[style];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (liftStyleNames[(size_t) style], row.name);
        EXPECT_EQ (liftStyleWords[(size_t) style], row.word);
        EXPECT_EQ (liftStyleHoldsLiftWhileGateCloses[(size_t) style], row.holdsLiftWhileGateCloses);
        EXPECT_EQ (liftStyleHasRisingLayer[(size_t) style], row.hasRisingLayer);
        EXPECT_EQ (liftStyleClipsOutput[(size_t) style], row.clipsOutput);
    }
}

// The rules, applied by hand: Ascend wins over everything; Bloom applies only to the Classic
// profile; a profile outside the list reads as the nearest end of it.
TEST (LiftStyleChoice, FromTheThreeStyleParameters)
{
    struct Case
    {
        int profile;
        bool ascend, bloom;
        int style;
    };
    const Case cases[] = {
        { 0, false, false, 0 }, { 1, false, false, 1 }, { 2, false, false, 2 }, { 3, false, false, 3 },
        { 0, false, true, 5 },  { 1, false, true, 1 },  { 2, false, true, 2 },  { 3, false, true, 3 },
        { 0, true, false, 4 },  { 0, true, true, 4 },   { 2, true, true, 4 },   { 3, true, false, 4 },
        { -1, false, false, 0 }, { -2, false, true, 5 }, { -7, true, true, 4 },
        { 4, false, false, 3 },  { 5, false, false, 3 }, { 9, false, true, 3 },  { 1000, true, false, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((int) liftStyleFor (c.profile, c.ascend, c.bloom), c.style) << c.profile << c.ascend << c.bloom;
}

// What choosing each style in the selector writes into the three style parameters: Ascend
// leaves the profile as it is, Bloom is the Classic profile with its switch on.
TEST (LiftStyleChoice, EachStyleIsReachedByItsSettings)
{
    struct Case
    {
        LiftStyle style;
        std::optional<int> profile;
        bool ascend, bloom;
    };
    const Case cases[] = {
        { LiftStyle::classic, 0, false, false }, { LiftStyle::air, 1, false, false },
        { LiftStyle::spiral, 2, false, false },  { LiftStyle::surge, 3, false, false },
        { LiftStyle::ascend, std::nullopt, true, false }, { LiftStyle::bloom, 0, false, true },
    };
    for (const auto& c : cases)
    {
        const auto settings = styleSettingsFor (c.style);
        SCOPED_TRACE (liftStyleNames[(size_t) c.style]);
        EXPECT_EQ (settings.profile, c.profile);
        EXPECT_EQ (settings.ascend, c.ascend);
        EXPECT_EQ (settings.bloom, c.bloom);
    }
}

} // namespace
} // namespace vell
