/*
 * Checks the set operations on Region through the exact list of rects they leave: rows are cut
 * into bands from top to bottom, with the rects of a band from left to right. Equal areas must
 * give equal lists, however they were built.
 */
#include "platform/raster/Region.h"

#include <gtest/gtest.h>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

// Gives a braced list a vector type to compare with; its parentheses also keep the commas from
// splitting the macro's arguments.
std::vector<Rect> rects(std::initializer_list<Rect> list) { return list; }

TEST(Region, UnionIsCanonicalWhateverTheOrder) {
    const Region a(rect(0, 0, 4, 4)), b(rect(2, 2, 6, 6));
    const Region u = a.united(b);
    EXPECT_EQ(u.rects(), rects({rect(0, 0, 4, 2), rect(0, 2, 6, 4), rect(2, 4, 6, 6)}));
    EXPECT_EQ(u, b.united(a));
    EXPECT_EQ(u.bounds(), rect(0, 0, 6, 6));
    // Side by side rects merge into one.
    EXPECT_EQ(Region(rect(0, 0, 2, 2)).united(Region(rect(2, 0, 4, 2))).rects(), rects({rect(0, 0, 4, 2)}));
    EXPECT_EQ(Region(rect(0, 0, 2, 2)).united(Region(rect(0, 2, 2, 4))).rects(), rects({rect(0, 0, 2, 4)}));
}

TEST(Region, IntersectAndSubtract) {
    const Region a(rect(0, 0, 6, 6));
    EXPECT_EQ(a.intersected(rect(4, 4, 10, 10)).rects(), rects({rect(4, 4, 6, 6)}));
    EXPECT_TRUE(a.intersected(rect(6, 0, 8, 6)).isEmpty()); // touching is not overlapping
    const Region hole = a.subtracted(rect(2, 2, 4, 4));
    EXPECT_EQ(hole.rects(),
              rects({rect(0, 0, 6, 2), rect(0, 2, 2, 4), rect(4, 2, 6, 4), rect(0, 4, 6, 6)}));
    EXPECT_FALSE(hole.contains(2, 2));
    EXPECT_TRUE(hole.contains(1, 2));
    EXPECT_FALSE(hole.contains(6, 0));
    // Filling the hole must melt the three bands back into one rect, or the comparison with the
    // original region would fail.
    EXPECT_EQ(hole.united(Region(rect(2, 2, 4, 4))), a);
    EXPECT_TRUE(a.subtracted(a).isEmpty());
}

TEST(Region, EmptyRectsAndOffsets) {
    EXPECT_TRUE(Region(rect(5, 5, 5, 9)).isEmpty());
    EXPECT_EQ(Region().bounds(), Rect{});
    const Region moved = Region(rect(0, 0, 2, 2)).united(Region(rect(4, 0, 6, 2))).offset(10, -1);
    EXPECT_EQ(moved.rects(), rects({rect(10, -1, 12, 1), rect(14, -1, 16, 1)}));
    // Offsets that would leave the 16-bit plane are clamped.
    EXPECT_EQ(Region(rect(32760, 0, 32767, 1)).offset(10, 0).rects(), rects({}));
}

}} // namespace
} // namespace lumetra::raster
