#include "lift/LiftStyle.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vell
