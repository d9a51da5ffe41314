// The note tool's cursors: one of its own for each of the 24 note values, each a shape on a
// white rim with its hot spot at the head's centre, the stem, flags, dot and triplet mark where the
// value has them; written into a store, resource 6000 + 3 · log2(d) + kind loads as its design
// (the dotted quarter 6008).
#include "score/editor/ScoreNoteCursors.h"
#include "score/editor/ScoreNoteValueBar.h"

#include "persistence/files/tests/TempFolder.h"
#include "ui/draw/UResLoader.h"
#include "ui/windows/UCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Checks the note cursor designs pixel by pixel, then checks that they survive a trip through a
// resource store. Ink is counted in a rectangle whose edges all belong to it, column 0 being bit
// 15 of a row, so each part of a note has a region that is empty or holds a known amount. The
// first test applies this to every pair of value and kind; the second takes the same designs as
// its reference for what the loader returns.
int inkIn(const ui::Cursor& c, int top, int bottom, int left, int right)
{
    int count = 0;
    for (int r = top; r <= bottom; ++r)
        for (int x = left; x <= right; ++x)
            count += (c.data[size_t(r)] >> (15 - x)) & 1;
    return count;
}

TEST(ScoreNoteCursors, EachNoteValueHasADesignOfItsOwnWithTheHotSpotOnTheHead)
{
    std::vector<ui::Cursor> seen;
    // Doubling from 1 to 128 gives eight values, times three kinds makes the 24 designs; 256 ends
    // the loop.
    for (int16_t d = 1; d <= 128; d = int16_t(d * 2))
        for (int16_t kind = 0; kind <= 2; ++kind) {
            const int32_t id = ScNoteValues::cursorIdOf(d, kind);
            SCOPED_TRACE("1/" + std::to_string(d) + " kind " + std::to_string(kind));
            ASSERT_GE(id, notecursors::kFirst);
            ASSERT_LT(id, notecursors::kFirst + notecursors::kCount);
            const ui::Cursor c = notecursors::design(id);
            for (size_t r = 0; r < 16; ++r)
                EXPECT_EQ(c.data[r] & ~c.mask[r], 0) << "no inverting pixels, row " << r;
            // Column h sits at bit 15 - h, so a hot spot at h = 3 tests bit 12 of its mask row.
            EXPECT_NE((c.mask[size_t(c.hotSpot.v)] >> (15 - c.hotSpot.h)) & 1, 0) << "the hot spot lies on the cursor";
            EXPECT_EQ(c.hotSpot.v, 12);
            EXPECT_EQ(c.hotSpot.h, 3) << "the head's centre";
            const int log2 = std::countr_zero(unsigned(d));
            EXPECT_EQ(inkIn(c, 1, 10, 5, 5) > 0, log2 >= 1) << "a stem from the half on";
            // Two rows of three columns: a filled head inks all 6 pixels, an open one none.
            EXPECT_EQ(inkIn(c, 12, 13, 2, 4), log2 <= 1 ? 0 : 6) << "open heads for 1/1 and 1/2";
            EXPECT_EQ(inkIn(c, 12, 13, 8, 9) > 0, kind == 2) << "the dot";
            EXPECT_EQ(inkIn(c, 1, 5, 12, 14) > 0, kind == 1) << "the triplet's 3";
            // Each flag adds three pixels here: 1/32 has log2 5 and so 3 · (5 - 2) = 9. The max
            // keeps 1/1 and 1/2 at 0 instead of below it.
            EXPECT_EQ(inkIn(c, 1, 11, 6, 8), 3 * std::max(log2 - 2, 0)) << "one flag a value below the quarter";
            EXPECT_EQ(std::find(seen.begin(), seen.end(), c), seen.end()) << "a design of its own";
            seen.push_back(c);
        }
    EXPECT_EQ(seen.size(), size_t(notecursors::kCount));
    // Outside the range: the quarter's.
    for (int32_t id : {notecursors::kFirst - 1, notecursors::kFirst + notecursors::kCount})
        EXPECT_EQ(notecursors::design(id), notecursors::design(ScNoteValues::cursorIdOf(4, 0))) << id;
}

TEST(ScoreNoteCursors, TheStoredCursorsLoadAsTheirResources)
{
    testing::TempFolder store;
    std::string error;
    ASSERT_TRUE(notecursors::writeStore(store.path(), error)) << error;
    // The default loader is shared by the process, so it is pointed back to no file at the end,
    // while the folder still exists.
    UResLoader::getDefault().setFile(resources::openStore(store.path()));
    for (int32_t id : {notecursors::kFirst, 6008, notecursors::kFirst + notecursors::kCount - 1}) {
        UCursor* cursor = UCursor::getCursor(id, nullptr);
        ASSERT_NE(cursor, nullptr);
        ASSERT_TRUE(cursor->hasHandle()) << id;
        EXPECT_EQ(*cursor->getHandle(), notecursors::design(id)) << id;
        cursor->release();
    }
    // Either no cursor or one without a handle will do here.
    UCursor* beyond = UCursor::getCursor(notecursors::kFirst + notecursors::kCount, nullptr);
    EXPECT_FALSE(beyond && beyond->hasHandle()) << "6024 is none of them";
    if (beyond)
        beyond->release();
    UCursor::releaseAll();
    UResLoader::getDefault().setFile(0);
    resources::resetForTesting();
}

}} // namespace
} // namespace lumetra
