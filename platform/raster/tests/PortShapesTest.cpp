/*
 * Paints ovals, round rects and polygons into small white maps and compares the result, pixel by
 * pixel, with pictures written out as rows of text. A parameterised test runs a table of cases: a
 * case gives a map size, a drawing function and the wanted rows, and the test body builds the map,
 * hands a Port on it to the function and reads the map back. Separate tests cover clipping,
 * polygons with too few points and coordinates at the ends of the 16-bit range.
 */
#include "platform/raster/Port.h"

#include "Pictures.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

using test::picture;
using test::Picture;
using test::whiteMap;

using ShapeCase = test::DrawCase;

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, DrawExactlyTheHandComputedPixels) {
    const ShapeCase& c = GetParam();
    PixelMap map = whiteMap(c.width, c.height);
    Port port(map);
    c.draw(port);
    EXPECT_EQ(picture(map, {{0x0000FF, 'b'}}), c.want);
}

// The sloping edge crosses the centre line of row y at x = 5.5 - y. A pixel centre exactly on a
// right-hand edge counts as outside, so row 0 gets pixels 0 to 4 and row 5 gets none.
const Point kTriangle[] = {pt(0, 0), pt(6, 0), pt(0, 6)};
// The outline crosses itself at (3, 3). In row 0 the edges lie at x = 0, 0.5, 5.5 and 6: pixel 0
// has its centre on a right-hand edge and stays white, pixel 5 has its centre on a left-hand edge
// and is painted. That is why the picture is not symmetric.
const Point kBowtie[] = {pt(0, 0), pt(6, 6), pt(6, 0), pt(0, 6)};
const Point kSquare[] = {pt(1, 1), pt(5, 1), pt(5, 4), pt(1, 4)};
// The same square traced twice: even-odd leaves it empty.
const Point kTwice[] = {pt(0, 0), pt(4, 0), pt(4, 4), pt(0, 4), pt(0, 0), pt(4, 0), pt(4, 4), pt(0, 4)};

// Test names come from the case names, so these must be unique and hold only letters, digits and
// underscores. A round rect limits its corner size to the rect: 40 by 40 corners on a 4 by 4 rect
// give the oval4x4 picture.
INSTANTIATE_TEST_SUITE_P(
    Raster, Shapes,
    ::testing::Values(
        ShapeCase{"oval4x4", 4, 4, [](Port& p) { p.paintOval(rect(0, 0, 4, 4)); }, {".##.", "####", "####", ".##."}},
        ShapeCase{"oval5x3", 5, 3, [](Port& p) { p.paintOval(rect(0, 0, 5, 3)); }, {".###.", "#####", ".###."}},
        ShapeCase{"oval1x1", 3, 3, [](Port& p) { p.paintOval(rect(1, 1, 2, 2)); }, {"...", ".#.", "..."}},
        ShapeCase{"frameOval6x6", 6, 6, [](Port& p) { p.frameOval(rect(0, 0, 6, 6)); },
                  {".####.", "##..##", "#....#", "#....#", "##..##", ".####."}},
        ShapeCase{"roundRect",
                  14,
                  12,
                  [](Port& p) { p.paintRoundRect(rect(0, 0, 14, 12), 10, 10); },
                  {"...########...", ".############.", ".############.", "##############",
                   "##############", "##############", "##############", "##############",
                   "##############", ".############.", ".############.", "...########..."}},
        ShapeCase{"roundRectWithoutCorners", 3, 2, [](Port& p) { p.paintRoundRect(rect(0, 0, 3, 2), 0, 5); },
                  {"###", "###"}},
        ShapeCase{"roundRectAsOval", 4, 4, [](Port& p) { p.paintRoundRect(rect(0, 0, 4, 4), 40, 40); },
                  {".##.", "####", "####", ".##."}},
        ShapeCase{"triangle", 6, 6, [](Port& p) { p.paintPolygon(kTriangle); },
                  {"#####.", "####..", "###...", "##....", "#.....", "......"}},
        ShapeCase{"bowtie", 6, 6, [](Port& p) { p.paintPolygon(kBowtie); },
                  {".....#", "#...##", "##.###", "##.###", "#...##", ".....#"}},
        ShapeCase{"squareAsPaintRect", 6, 5, [](Port& p) { p.paintPolygon(kSquare); },
                  {"......", ".####.", ".####.", ".####.", "......"}},
        ShapeCase{"tracedTwice", 4, 4, [](Port& p) { p.paintPolygon(kTwice); }, {"....", "....", "....", "...."}},
        ShapeCase{"ovalInPattern", 4, 2,
                  [](Port& p) {
                      p.setPenPattern(Pattern::gray());
                      // An oval this flat covers its whole rect, corners included, so the
                      // checkerboard shows uncut.
                      p.paintOval(rect(0, 0, 4, 2));
                  },
                  {"#.#.", ".#.#"}},
        ShapeCase{"fillCOvalTilesFromTheMapGrid", 5, 3,
                  [](Port& p) {
                      auto tile = std::make_shared<PixelMap>(2, 1, 32);
                      tile->setColor(0, 0, Rgb::fromPacked(0x0000FF));
                      tile->setColor(1, 0, kBlack);
                      // Column 0 of the map takes the blue tile pixel, so the first painted pixel
                      // of row 0, in column 1, is black: the tile does not restart at the shape's
                      // edge.
                      p.fillCOval(rect(0, 0, 5, 3), PixelPattern{tile});
                  },
                  {".#b#.", "b#b#b", ".#b#."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, ClippedShapesStayInsideTheDrawableRegion) {
    PixelMap map = whiteMap(6, 6);
    Port port(map);
    port.setClip(rect(0, 0, 3, 6));
    port.paintOval(rect(-6, -6, 60, 60));
    port.paintRoundRect(rect(0, 0, 6, 6), 3, 3);
    port.paintPolygon(kTriangle);
    // Columns 3 to 5 lie outside the clip; what the shapes paint inside it is not compared here.
    for (int y = 0; y < 6; ++y) EXPECT_EQ(picture(map)[size_t(y)].substr(3), "...");
}

TEST(Shapes, PolygonsOfFewerThanThreePointsFillNothing) {
    PixelMap map = whiteMap(3, 3);
    Port port(map);
    const Point two[] = {pt(0, 0), pt(3, 3)};
    port.paintPolygon(two);
    port.paintPolygon({});
    EXPECT_EQ(picture(map), (Picture{"...", "...", "..."}));
}

}} // namespace
} // namespace lumetra::raster

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

// Shapes that span the whole 16-bit plane draw only what falls on the map.
TEST(Shapes, ExtremeCoordinatesAreClippedNotWrapped) {
    PixelMap map = test::whiteMap(4, 3);
    Port port(map);
    // This rect is 65535 wide and high, more than a signed 16-bit number holds, so sizes computed
    // in 16 bits would wrap.
    const Rect plane = rect(INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX);
    port.setPenSize(INT16_MAX, INT16_MAX);
    port.moveTo(INT16_MIN, INT16_MIN);
    port.lineTo(INT16_MAX, INT16_MAX);
    EXPECT_EQ(test::picture(map), (test::Picture{"####", "####", "####"}));
    port.setPenMode(PenMode::PatXor);
    port.paintOval(plane);
    port.paintRoundRect(plane, INT16_MAX, INT16_MAX);
    // Insetting the plane by the pen leaves the rect from (-1, -1) to (0, 0), a single pixel just
    // off the map, so the frame still covers the whole map.
    port.frameRect(plane);
    const Point huge[] = {pt(INT16_MIN, INT16_MIN), pt(INT16_MAX, INT16_MIN), pt(INT16_MAX, INT16_MAX)};
    port.paintPolygon(huge);
    // Oval, round rect and frame (its pen as big as the plane) each invert the whole map;
    // the triangle inverts the pixels on and above its diagonal y = x.
    EXPECT_EQ(test::picture(map), (test::Picture{"####", ".###", "..##"}));
}

}} // namespace
} // namespace lumetra::raster
