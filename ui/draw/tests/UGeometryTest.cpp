/*
 * Checks the integer rectangle, point and polygon types: hit testing, set operations, line
 * clipping, conversion to 16-bit platform forms, and storage in archives and attribute trees. Many
 * tests run a table of cases and print the case name or rectangle on failure, so a new edge case
 * is usually one more row. Edge rules differ between operations: a hit test excludes the right and
 * bottom edges, while overlap, outcodes, point bounding and clipping include them. Polygon counts
 * and capacities are in coordinate values, two to a point.
 */
#include "ui/draw/UGeometry.h"

#include "ArchiveBytes.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/raster/Geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::be32;
using test::Bytes;
using test::readBytes;
using test::writeBytes;

// Failure messages use this text; URect's own printOn writes nothing.
std::string show(const URect& r)
{
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return out.str();
}

TEST(URect, ConstructorsAndCorners)
{
    EXPECT_EQ(URect(), URect(0, 0, 0, 0));
    EXPECT_EQ(URect(5, 6), URect(0, 0, 5, 6));
    EXPECT_EQ(URect(UPoint(1, 2), 3, 4), URect(1, 2, 4, 6));
    const URect r(1, 2, 3, 4);
    EXPECT_EQ(r.topLeft(), UPoint(1, 2));
    EXPECT_EQ(r.bottomRight(), UPoint(3, 4));
    EXPECT_EQ(r.getTopRight(), UPoint(3, 2));
    EXPECT_EQ(r.getBottomLeft(), UPoint(1, 4));
    EXPECT_NE(r, URect(1, 2, 3, 5));
}

TEST(URect, HitTestsTreatRightAndBottomAsExclusive)
{
    const URect r(10, 10, 20, 20);
    const struct {
        UPoint p;
        bool inside;
    } cases[] = {
        {{10, 10}, true}, {{19, 19}, true}, {{20, 15}, false}, {{15, 20}, false}, {{9, 15}, false}, {{15, 9}, false},
    };
    // Both spellings of the hit test must agree. For 10 to 20 the last inside coordinate is 19, so
    // adjoining rectangles do not both claim a pixel on their shared edge.
    for (const auto& c : cases) {
        EXPECT_EQ(r.pointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(c.p.isInside(r), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(r.contains(r));
    // Containment compares edges inclusively, so a rectangle contains itself and an empty one
    // lying on its corner.
    EXPECT_TRUE(r.contains(URect(10, 10, 10, 10)));
    EXPECT_FALSE(r.contains(URect(9, 10, 20, 20)));
    EXPECT_FALSE(r.contains(URect(10, 10, 21, 20)));
    EXPECT_TRUE(r.isEmpty() == false);
    EXPECT_TRUE(URect(5, 5, 5, 10).isEmpty());
    EXPECT_TRUE(URect(5, 5, 10, 4).isEmpty());
}

TEST(URect, OverlapCountsTouchingEdges)
{
    const URect r(0, 0, 10, 10);
    // Sharing the corner point 10, 10 is enough here, unlike in a hit test; a gap of one is not.
    EXPECT_TRUE(r.overlaps(URect(10, 10, 20, 20)));
    EXPECT_TRUE(r.overlaps(URect(10, 0, 20, 10)));
    EXPECT_FALSE(r.overlaps(URect(11, 0, 20, 10)));
    EXPECT_FALSE(r.overlaps(URect(0, 11, 10, 20)));
}

TEST(URect, IntersectCollapsesWhileIntersectionAcceptsZeroWidth)
{
    const struct {
        const char* what;
        URect a, b;
        bool intersects;
        URect intersected;  // a after a.intersect(b)
        bool hasIntersection;
        URect intersection; // out of URect::intersection(a, b, out)
    } cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, true, {5, 5, 10, 10}},
        {"shared edge", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {10, 0, 10, 10}, true, {10, 0, 10, 10}},
        {"shared corner", {0, 0, 10, 10}, {10, 10, 20, 20}, false, {10, 10, 10, 10}, true, {10, 10, 10, 10}},
        {"disjoint", {0, 0, 10, 10}, {20, 30, 40, 50}, false, {20, 30, 20, 30}, false, {0, 0, 0, 0}},
        {"one apart", {0, 0, 10, 10}, {11, 0, 20, 10}, false, {11, 0, 11, 10}, false, {0, 0, 0, 0}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
    };
    // The results of intersect follow from taking the larger left and top and the smaller right
    // and bottom, then raising right and bottom where they fall short: for the disjoint pair right
    // is min(10, 40) = 10, below left 20, so it becomes 20. It reports true for a result with
    // area. The static intersection also accepts zero width, and zeroes the output when it fails.
    for (const auto& c : cases) {
        URect a = c.a;
        EXPECT_EQ(a.intersect(c.b), c.intersects) << c.what;
        EXPECT_EQ(a, c.intersected) << c.what << " " << show(a);
        EXPECT_LE(a.left, a.right) << c.what;
        EXPECT_LE(a.top, a.bottom) << c.what;
        // Starting from 1, 1, 1, 1 shows that a failed intersection writes zeros and does not
        // leave the output untouched.
        URect out(1, 1, 1, 1);
        EXPECT_EQ(URect::intersection(c.a, c.b, out), c.hasIntersection) << c.what;
        EXPECT_EQ(out, c.intersection) << c.what << " " << show(out);
    }
}

TEST(URect, JoinIncludesEmptyOperands)
{
    URect r;
    EXPECT_TRUE(r.join(URect(10, 10, 20, 20)));
    // The default rectangle takes part as the point 0, 0, so left and top stay 0 and do not move
    // to 10.
    EXPECT_EQ(r, URect(0, 0, 20, 20));
    URect none;
    EXPECT_FALSE(none.join(URect()));
    URect inverted(5, 5, 0, 0);
    EXPECT_TRUE(inverted.join(URect(1, 1, 2, 2)));
    // Edges are joined by minimum and maximum without normalising: left is min(5, 1) = 1 and right
    // max(0, 2) = 2, so the inverted operand leaves no trace.
    EXPECT_EQ(inverted, URect(1, 1, 2, 2));
}

TEST(URect, SubtractCutsBandsOnly)
{
    const URect base(0, 0, 10, 10);
    const struct {
        const char* what;
        URect other;
        URect result;
    } cases[] = {
        {"covered", {-5, -5, 15, 15}, {0, 0, 0, 0}},
        {"identical", {0, 0, 10, 10}, {0, 0, 0, 0}},
        {"top band", {-5, -5, 15, 4}, {0, 4, 10, 10}},
        {"bottom band", {-5, 6, 15, 15}, {0, 0, 10, 6}},
        {"left band", {-5, -5, 4, 15}, {4, 0, 10, 10}},
        {"right band", {6, -5, 15, 15}, {0, 0, 6, 10}},
        {"band through the middle keeps the part above", {-5, 3, 15, 6}, {0, 0, 10, 3}},
        {"corner", {5, 5, 15, 15}, {0, 0, 10, 10}},
        {"inside", {2, 2, 8, 8}, {0, 0, 10, 10}},
        {"disjoint", {20, 20, 30, 30}, {0, 0, 10, 10}},
        {"touching", {10, 0, 20, 10}, {0, 0, 10, 10}},
    };
    // The result has to stay a single rectangle, so a cut happens where the other one spans the
    // full width or height. A corner or inner overlap leaves the base whole. For the middle band
    // from 3 to 6 the part above survives and 6 to 10 is given up.
    for (const auto& c : cases) {
        URect r = base;
        r.subtract(c.other);
        EXPECT_EQ(r, c.result) << c.what << " " << show(r);
    }
}

TEST(URect, MoveInsideCenterAndOffsets)
{
    const URect limits(0, 0, 100, 100);
    const struct {
        URect r;
        bool fits;
        URect result;
    } cases[] = {
        {{-5, -7, 5, 3}, true, {0, 0, 10, 10}},
        {{95, 95, 105, 105}, true, {90, 90, 100, 100}},
        {{10, 10, 20, 20}, true, {10, 10, 20, 20}},
        {{0, 0, 100, 100}, true, {0, 0, 100, 100}},
        {{-1, 0, 100, 10}, false, {-1, 0, 100, 10}},
        {{0, 5, 10, 106}, false, {0, 5, 10, 106}},
    };
    // Moving keeps the size: -5, -7, 5, 3 is 10 by 10 and lands at 0, 0, 10, 10. The two refused
    // rectangles are 101 wide and 101 high against limits of 100, and they must come back
    // unchanged.
    for (const auto& c : cases) {
        URect r = c.r;
        EXPECT_EQ(r.moveInside(limits), c.fits) << show(c.r);
        EXPECT_EQ(r, c.result) << show(c.r);
    }

    URect five(0, 0, 5, 5);
    five.center(URect(0, 0, 10, 10));
    EXPECT_EQ(five, URect(2, 2, 7, 7));
    URect wide(0, 0, 15, 1); // -5 / 2 rounds toward zero
    wide.center(URect(0, 0, 10, 1));
    EXPECT_EQ(wide, URect(-2, 0, 13, 1));

    URect r(1, 2, 3, 4);
    r.moveTo(UPoint(10, 20));
    EXPECT_EQ(r, URect(10, 20, 12, 22));
    EXPECT_EQ(r.offset(UPoint(-10, 1)), URect(0, 21, 2, 23));
    EXPECT_EQ(URect(0, 0, 10, 10).inset(2, 3), URect(2, 3, 8, 7));
    EXPECT_EQ(URect(0, 0, 10, 10).inset(-1), URect(-1, -1, 11, 11));
    EXPECT_EQ(URect(0, 0, 2, 2).inset(3), URect(3, 3, -1, -1)); // not normalised
}

TEST(URect, OutcodeCountsEdgesAsInside)
{
    const URect r(10, 10, 20, 20);
    const struct {
        UPoint p;
        int32_t code;
    } cases[] = {
        {{15, 21}, 1}, {{15, 9}, 2}, {{21, 15}, 4}, {{9, 15}, 8},
        {{20, 20}, 0}, {{10, 10}, 0}, {{9, 21}, 9}, {{21, 9}, 6},
    };
    // The bits are 1 below, 2 above, 4 right and 8 left, and corners add them: 9, 21 is left and
    // below, so 8 + 1 = 9. A coordinate of 20 still yields 0, since outcode treats the far edges
    // as inside.
    for (const auto& c : cases)
        EXPECT_EQ(r.outcode(c.p), c.code) << c.p.x << "," << c.p.y;
}

TEST(URect, ClipLine)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const struct {
        const char* what;
        URect r;
        UPoint p1, p2;
        bool visible;
        UPoint q1, q2; // the points afterwards, when visible
    } cases[] = {
        {"inside", {10, 10, 20, 20}, {12, 12}, {18, 15}, true, {12, 12}, {18, 15}},
        {"on the edges", {10, 10, 20, 20}, {10, 10}, {20, 20}, true, {10, 10}, {20, 20}},
        {"both left", {10, 10, 20, 20}, {0, 12}, {5, 18}, false, {}, {}},
        {"both below", {10, 10, 20, 20}, {11, 25}, {19, 30}, false, {}, {}},
        {"enters from the left", {10, 10, 20, 20}, {0, 10}, {20, 20}, true, {10, 15}, {20, 20}},
        {"corner to corner", {10, 10, 20, 20}, {0, 0}, {30, 30}, true, {10, 10}, {20, 20}},
        {"passes a corner", {10, 10, 20, 20}, {0, 0}, {30, 10}, false, {}, {}},
        {"truncates", {0, 0, 100, 100}, {-10, 0}, {20, 10}, true, {0, 3}, {20, 10}},
        {"truncates toward zero", {-100, -100, 100, 100}, {-200, 0}, {0, -7}, true, {-100, -3}, {0, -7}},
        // From the given points: recomputed from the clipped first point, the second would
        // end at y 4.
        {"slope of the unclipped points", {0, 0, 10, 10}, {-3, 1}, {13, 6}, true, {0, 1}, {10, 5}},
        {"vertical", {10, 10, 20, 20}, {15, 0}, {15, 30}, true, {15, 10}, {15, 20}},
        {"vertical outside", {10, 10, 20, 20}, {25, 0}, {25, 30}, false, {}, {}},
        // Spans that do not fit in int32: the slope is taken in 64 bits.
        {"steep span past int32", {0, 0, 320, 240}, {160, -2000000000}, {161, 2000000000}, true, {160, 0}, {160, 240}},
        {"flat span past int32", {0, 0, 320, 240}, {-2000000000, 5}, {2000000000, 6}, true, {0, 5}, {320, 5}},
        {"span of int32 max - 1", {0, 0, 10, 10}, {0, 0}, {1, kMax - 1}, true, {0, 0}, {0, 10}},
        {"span of int32 max", {0, 0, 10, 10}, {0, -1}, {1, kMax - 1}, true, {0, 0}, {0, 10}},
        {"span of int32 max + 1", {0, 0, 10, 10}, {0, -1}, {1, kMax}, true, {0, 0}, {0, 10}},
        {"span of the whole int32 range", {0, 0, 10, 10}, {kMin, kMin}, {kMax, kMax}, true, {0, 0}, {10, 10}},
    };
    // A crossing is computed with integer division that drops the fraction: from -10, 0 to 20, 10
    // the line meets x 0 at 10 * 10 / 30 = 3. For the slope case the second point is 1 + 5 * 13 /
    // 16 = 5. The line from 0, 0 to 30, 10 passes a corner: at x 20 it has reached y 6, still
    // short of the top edge 10, so it is refused.
    for (const auto& c : cases) {
        // clipLine works on its arguments in place, hence the copies. For an invisible line the
        // points afterwards are not checked.
        UPoint p1 = c.p1, p2 = c.p2;
        EXPECT_EQ(c.r.clipLine(p1, p2), c.visible) << c.what;
        if (c.visible) {
            EXPECT_EQ(p1, c.q1) << c.what << ": " << p1.x << "," << p1.y;
            EXPECT_EQ(p2, c.q2) << c.what << ": " << p2.x << "," << p2.y;
        }
    }
}

TEST(URect, PlatformFormsClampToTheSixteenBitRange)
{
    raster::Rect platform;
    // The lower limit is -32766, not the smallest 16-bit value, and the edges are clamped one by
    // one, so a wide rectangle loses width.
    URect(-40000, 0, 40000, 100).toPlatformRect(platform);
    EXPECT_EQ(platform.left, -32766);
    EXPECT_EQ(platform.right, 32767);
    EXPECT_EQ(platform.top, 0);
    EXPECT_EQ(platform.bottom, 100);

    const struct {
        int32_t in;
        int16_t out;
    } bounds[] = {{-32767, -32766}, {-32766, -32766}, {-32765, -32765},
                  {32766, 32766},   {32767, 32767},   {32768, 32767}};
    for (const auto& b : bounds) {
        URect(b.in, b.in, b.in, b.in).toPlatformRect(platform);
        EXPECT_EQ(platform.left, b.out) << b.in;
        EXPECT_EQ(platform.top, b.out) << b.in;
        raster::Point point;
        // v gets the negated input, so a row tests both limits: 32768 clamps h to 32767 and v,
        // from -32768, to -32766.
        UPoint(b.in, -b.in).toPlatformPoint(point);
        EXPECT_EQ(point.h, b.out) << b.in;
        EXPECT_EQ(point.v, std::clamp(-b.in, -32766, 32767)) << b.in;
    }

    URect back;
    back.fromPlatformRect(raster::Rect{1, 2, 3, 4}); // top, left, bottom, right
    EXPECT_EQ(back, URect(2, 1, 4, 3));
    UPoint p;
    p.fromPlatformPoint(raster::Point{7, 8}); // v, h
    EXPECT_EQ(p, UPoint(8, 7));
}

TEST(UPoint, BoundSubtractAndPrint)
{
    const URect r(10, 10, 20, 20);
    UPoint p(25, 5);
    // bound pulls a point to the nearest edge and may leave it at x 20, which isInside counts as
    // outside.
    EXPECT_TRUE(p.bound(r));
    EXPECT_EQ(p, UPoint(20, 10)); // both edges inclusive
    UPoint q(15, 15);
    q.bound(r);
    EXPECT_EQ(q, UPoint(15, 15));
    EXPECT_EQ(UPoint::subtract(UPoint(5, 7), UPoint(8, 2)), UPoint(-3, 5));

    std::ostringstream out;
    UPoint(3, -4).printOn(out);
    EXPECT_EQ(out.str(), "UPoint (3,-4)\n");
    std::ostringstream none;
    URect(1, 2, 3, 4).printOn(none);
    EXPECT_EQ(none.str(), "");
}

TEST(GeometryArchive, RectStoresTopLeftBottomRight)
{
    URect r(1, -2, 3, 400000);
    bool ok = false;
    const Bytes bytes = writeBytes(r, &ok);
    EXPECT_TRUE(ok);
    // The order is top, left, bottom, right as big-endian 32-bit values: -2, 1, 400000
    // (0x00061A80) and 3. The large bottom shows that storage does not clamp to 16 bits.
    EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 1, 0, 0x06, 0x1A, 0x80, 0, 0, 0, 3}));
    URect back;
    EXPECT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back, r);

    // One byte short: the rect keeps its edges.
    URect kept(9, 9, 9, 9);
    EXPECT_FALSE(readBytes(kept, Bytes(bytes.begin(), bytes.end() - 1)));
    EXPECT_EQ(kept, URect(9, 9, 9, 9));
}

TEST(GeometryArchive, PointRoundTripsThroughArchivesAndAttributes)
{
    UPoint p(-7, 11);
    const Bytes bytes = writeBytes(p);
    EXPECT_EQ(bytes, be32({-7, 11}));
    UPoint back;
    EXPECT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back, p);
    UPoint kept(1, 1);
    // Four of the eight bytes are present; the 5 must not reach the point.
    EXPECT_FALSE(readBytes(kept, be32({5})));
    EXPECT_EQ(kept, UPoint(1, 1));

    auto* tree = new FAttributes;
    EXPECT_TRUE(p.saveAttributes(*tree));
    EXPECT_EQ(tree->getInt("H"), -7);
    EXPECT_EQ(tree->getInt("V"), 11);
    UPoint loaded;
    EXPECT_TRUE(loaded.loadAttributes(*tree));
    EXPECT_EQ(loaded, p);
    tree->release();
}

TEST(UPolygon, BoundsStartInvertedAndGrowWithThePoints)
{
    UPolygon polygon;
    // The initial bounds are inverted so that the first point replaces both edges by minimum and
    // maximum: min(32000, 10) and max(-32000, 10) give 10.
    EXPECT_EQ(polygon.getBounds(), URect(32000, 32000, -32000, -32000));
    EXPECT_EQ(polygon.getCapacity(), 48);
    polygon.moveTo(UPoint(10, 20));
    EXPECT_EQ(polygon.getBounds(), URect(10, 20, 10, 20));
    polygon.lineTo(UPoint(30, 5));
    EXPECT_EQ(polygon.getBounds(), URect(10, 5, 30, 20));
    // A new start keeps the extent so far.
    polygon.moveTo(UPoint(0, 0));
    // moveTo discards the two stored points and leaves one, which counts as two values.
    EXPECT_EQ(polygon.getCount(), 2);
    EXPECT_EQ(polygon.getPoint(0), UPoint(0, 0));
    EXPECT_EQ(polygon.getBounds(), URect(0, 0, 30, 20));
    polygon.lineTo(UPoint(4, 4));
    polygon.offset(5, -5);
    EXPECT_EQ(polygon.getPoint(0), UPoint(5, -5));
    EXPECT_EQ(polygon.getPoint(1), UPoint(9, -1));
    // offset shifts the points alone; the bounds stay where they were.
    EXPECT_EQ(polygon.getBounds(), URect(0, 0, 30, 20));
}

TEST(UPolygon, GrowsBy512ValuesWhenFull)
{
    UPolygon polygon(4);
    polygon.moveTo(UPoint(0, 0));
    polygon.lineTo(UPoint(1, 1));
    EXPECT_EQ(polygon.getCapacity(), 4); // full, not yet grown
    polygon.lineTo(UPoint(2, 2));
    EXPECT_EQ(polygon.getCapacity(), 4 + 512);
    // Adds 255 points to the three present: 258 points are 516 values, which is exactly 4 + 512.
    // Room is made by the next append, not when the array fills up.
    for (int32_t i = 3; i < 258; ++i)
        polygon.lineTo(UPoint(i, -i));
    EXPECT_EQ(polygon.getCount(), 516);
    EXPECT_EQ(polygon.getCapacity(), 516);
    polygon.lineTo(UPoint(258, -258));
    EXPECT_EQ(polygon.getCapacity(), 1028);
    for (int32_t i = 0; i < polygon.getPointCount(); ++i)
        ASSERT_EQ(polygon.getPoint(i), UPoint(i, i < 3 ? i : -i)) << i;
    // The largest y is 2, from the third point, because later ones have negative y.
    EXPECT_EQ(polygon.getBounds(), URect(0, -258, 258, 2));

    UPolygon none(0);
    none.lineTo(UPoint(1, 2));
    EXPECT_EQ(none.getCapacity(), 512);
}

TEST(UPolygon, CopiesAreIndependent)
{
    UPolygon polygon(6);
    polygon.moveTo(UPoint(1, 2));
    polygon.lineTo(UPoint(3, 4));
    UPolygon copy(polygon);
    EXPECT_EQ(copy.getCapacity(), 6);
    EXPECT_EQ(copy.getCount(), 4);
    EXPECT_EQ(copy.getBounds(), polygon.getBounds());
    // Changing the copy must not reach the original's points, so the two cannot share an array.
    copy.offset(10, 10);
    EXPECT_EQ(polygon.getPoint(1), UPoint(3, 4));
    UPolygon assigned;
    assigned = copy;
    EXPECT_EQ(assigned.getPoint(1), UPoint(13, 14));
    std::unique_ptr<CmObject> cloned(polygon.clone());
    EXPECT_EQ(static_cast<UPolygon&>(*cloned).getPoint(0), UPoint(1, 2));
}

TEST(UPolygon, ArchiveRoundTripAndDamagedForms)
{
    UPolygon polygon;
    polygon.moveTo(UPoint(1, -2));
    polygon.lineTo(UPoint(30, 40));
    const Bytes bytes = writeBytes(polygon);
    // The leading 4 counts values, not points. Bounds are not stored; reading works them out again
    // from the points.
    EXPECT_EQ(bytes, be32({4, 1, -2, 30, 40}));

    UPolygon back;
    EXPECT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.getCount(), 4);
    EXPECT_EQ(back.getPoint(1), UPoint(30, 40));
    EXPECT_EQ(back.getBounds(), URect(1, -2, 30, 40));

    const struct {
        const char* what;
        Bytes bytes;
    } damaged[] = {
        {"no count", Bytes{0, 0}},
        {"one value short", be32({4, 1, -2, 30})},
        {"odd count", be32({3, 1, 2, 3})},
        {"negative count", be32({-2, 1, 2})},
        {"count beyond the stream", be32({0x7FFFFFFE, 1, 2})},
    };
    // A refused form must leave the polygon as it was. The count 0x7FFFFFFE is positive and even,
    // so it takes a comparison with the bytes left in the stream to rule it out before room is
    // made for about two billion values.
    for (const auto& d : damaged) {
        UPolygon kept;
        kept.moveTo(UPoint(5, 6));
        EXPECT_FALSE(readBytes(kept, d.bytes)) << d.what;
        EXPECT_EQ(kept.getCount(), 2) << d.what;
        EXPECT_EQ(kept.getPoint(0), UPoint(5, 6)) << d.what;
    }

    // More stored values than the polygon has room for.
    UPolygon big;
    for (int32_t i = 0; i < 100; ++i)
        big.lineTo(UPoint(i, i));
    UPolygon small(2);
    EXPECT_TRUE(readBytes(small, writeBytes(big)));
    EXPECT_EQ(small.getCount(), 200);
    EXPECT_EQ(small.getPoint(99), UPoint(99, 99));
    EXPECT_EQ(small.getBounds(), URect(0, 0, 99, 99));

    UPolygon empty;
    UPolygon emptied;
    emptied.lineTo(UPoint(1, 1));
    // An empty polygon is valid input, stored as a count of 0, and replaces the points held.
    EXPECT_TRUE(readBytes(emptied, writeBytes(empty)));
    EXPECT_EQ(emptied.getCount(), 0);
}

TEST(GeometryClasses, RegisteredWithDefaultFactories)
{
    for (const char* name : {"URect", "UPoint", "UPolygon"}) {
        std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject(name));
        ASSERT_TRUE(made) << name;
        EXPECT_TRUE(made->isTypeOf(name)) << name;
        EXPECT_TRUE(made->isA("CmObject")) << name;
    }
    std::unique_ptr<CmObject> polygon(FClassRegistry::getRegistry().createObject("UPolygon"));
    EXPECT_EQ(static_cast<UPolygon&>(*polygon).getCapacity(), 48);
}

}} // namespace
} // namespace lumetra
