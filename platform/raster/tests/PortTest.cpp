/*
 * Drives a Port over small pixel maps and checks what reaches the pixels: patterns, pen modes,
 * lines, frames, erasing, clipping, scrolling and the dirty region. Many tests set the port's pen,
 * colours or clip, draw, and compare the map with rows of characters, where '#' is black, '.' is
 * white and a legend names other colours. Others draw the same thing by two routes, such as two
 * depths, or drawSegments against moveTo and lineTo, and demand equal pixels. Port state carries
 * over from call to call, so a setter has to come before the drawing it is meant to affect.
 */
#include "platform/raster/Port.h"

#include "Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

using test::picture;
using test::Picture;
using test::whiteMap;

constexpr Rgb kRed = Rgb::fromPacked(0xFF0000);

TEST(Port, StandardPatternsOfTheDrawingCodes) {
    struct Case {
        int code;
        Picture want;
    };
    // Code 99 stands for any code without a pattern of its own here: it is expected to give the
    // same solid fill as code 0.
    const Case cases[] = {
        {0, {"########", "########"}},
        {1, {"........", "........"}},
        {2, {"#.#.#.#.", ".#.#.#.#"}},
        {3, {"#...#...", "..#...#."}},
        {4, {".###.###", "##.###.#"}},
        {99, {"########", "########"}},
    };
    for (const Case& c : cases) {
        PixelMap map = whiteMap(8, 2);
        Port port(map);
        port.setPenPattern(standardPattern(c.code));
        port.paintRect(rect(0, 0, 8, 2));
        EXPECT_EQ(picture(map), c.want) << "code " << c.code;
    }
}

TEST(Port, PatternsAreAlignedToTheMapAndUseForeAndBackColours) {
    PixelMap map = whiteMap(6, 3);
    Port port(map);
    port.setForeColor(kRed);
    port.setBackColor(kBlack);
    port.setPenPattern(Pattern::gray());
    // Pattern pixels are chosen by map position, not by distance from the rect's corner: gray
    // gives the fore colour where x + y is even. Pixel (1, 1) is therefore red and (2, 1) black,
    // and the row below starts with black.
    port.paintRect(rect(1, 1, 5, 3));
    EXPECT_EQ(picture(map, {{0xFF0000, 'r'}}), (Picture{"......", ".r#r#.", ".#r#r."}));
    // Fore equal to back: a copy-mode fill is solid whatever the pattern.
    port.setBackColor(kRed);
    // Light gray sets one pixel in four to the fore colour, so a fill that ignored the equal
    // colours and mixed anything else in would show at once.
    port.setPenPattern(Pattern::lightGray());
    port.paintRect(rect(0, 0, 6, 1));
    EXPECT_EQ(picture(map, {{0xFF0000, 'r'}})[0], "rrrrrr");
}

TEST(Port, OrAndXorWorkOnColourBitsAtEveryDepth) {
    // Direct maps work on the complemented bits: black ORs to black, XOR of black
    // inverts, white changes nothing.
    struct Case {
        PenMode mode;
        uint32_t pen, before, after;
    };
    // XOR gives the complement of (before ^ pen): with pen 0xFF0000 the red byte 0x12 stays, while
    // 0x34 and 0x56 turn into 0xCB and 0xA9. OR on complemented bits comes to a plain AND of the
    // colours: 0x3C & 0xF0 = 0x30.
    const Case cases[] = {
        {PenMode::PatXor, 0x000000, 0x123456, 0xEDCBA9}, {PenMode::PatXor, 0xFFFFFF, 0x123456, 0x123456},
        {PenMode::PatXor, 0xFF0000, 0x123456, 0x12CBA9},
        {PenMode::PatOr, 0x000000, 0x123456, 0x000000},  {PenMode::PatOr, 0xFFFFFF, 0x123456, 0x123456},
        {PenMode::PatOr, 0xF0F0F0, 0x3C3C3C, 0x303030},  {PenMode::PatCopy, 0xF0F0F0, 0x3C3C3C, 0xF0F0F0},
    };
    for (int depth : {32, 24}) {
        for (const Case& c : cases) {
            PixelMap map(1, 1, depth);
            map.setColor(0, 0, Rgb::fromPacked(c.before));
            Port port(map);
            port.setForeColor(Rgb::fromPacked(c.pen));
            // With fore and back the same, the pen pattern has no influence and the pen colour
            // alone decides the result.
            port.setBackColor(Rgb::fromPacked(c.pen));
            port.setPenMode(c.mode);
            port.paintRect(rect(0, 0, 1, 1));
            EXPECT_EQ(map.color(0, 0).packed(), c.after) << depth << " bits, pen " << std::hex << c.pen;
            // The modes complement colour bits, so the alpha byte must be kept out of the
            // arithmetic; at 24 bits, too, the map has to report 255.
            EXPECT_EQ(map.alpha(0, 0), 255);
        }
    }
    // Indexed maps combine the indices themselves.
    PixelMap map(2, 1, 8);
    // Both pixels start at 0x35, so one map shows both modes: 0x35 ^ 0xC3 = 0xF6 on the left and
    // 0x35 | 0xC3 = 0xF7 on the right.
    map.setValue(0, 0, 0x35);
    map.setValue(1, 0, 0x35);
    Port port(map);
    port.setForeIndex(0xC3);
    port.setBackIndex(0xC3);
    port.setPenMode(PenMode::PatXor);
    port.paintRect(rect(0, 0, 1, 1));
    port.setPenMode(PenMode::PatOr);
    port.paintRect(rect(1, 0, 2, 1));
    EXPECT_EQ(map.value(0, 0), 0x35u ^ 0xC3u);
    EXPECT_EQ(map.value(1, 0), 0x35u | 0xC3u);
    PixelMap map4(1, 1, 4);
    // Black is index 0xF at this depth, so XOR flips all four bits: 0x6 ^ 0xF = 0x9.
    map4.setValue(0, 0, 0x6);
    Port port4(map4);
    port4.setForeColor(kBlack);
    port4.setBackColor(kBlack);
    port4.setPenMode(PenMode::PatXor);
    port4.paintRect(rect(0, 0, 1, 1));
    EXPECT_EQ(map4.value(0, 0), 0x9u);
}

// Two identical passes invert any pixel an even number of times, however much the line, frame and
// oval overlap within a pass. This holds only while a shape touches the same pixels on both
// passes.
TEST(Port, XorTwiceRestoresThePixels) {
    PixelMap map = whiteMap(8, 8);
    // One coloured pixel makes sure that a colour other than black or white survives the round
    // trip.
    map.setColor(3, 3, kRed);
    const Picture before = picture(map, {{0xFF0000, 'r'}});
    Port port(map);
    port.setPenMode(PenMode::PatXor);
    port.setPenSize(3, 2);
    for (int pass = 0; pass < 2; ++pass) {
        // lineTo leaves the pen at (5, 4), so without this move the second pass would draw a
        // different line and cancel nothing.
        port.moveTo(0, 0);
        port.lineTo(5, 4);
        port.frameRect(rect(1, 1, 7, 7));
        port.paintOval(rect(0, 0, 8, 8));
    }
    EXPECT_EQ(picture(map, {{0xFF0000, 'r'}}), before);
}

// The pen's top left corner travels along the line, and the pixels are the union of the pen rects
// at its stops. For the line from (0, 0) to (3, 1) with a 2 x 2 pen the stops are (0, 0), (1, 0),
// (2, 1) and (3, 1), so row 0 gets columns 0 to 2, row 1 columns 0 to 4 and row 2 columns 2 to 4.
TEST(Port, LinesHangThePenBelowAndRightOfEachPoint) {
    struct Case {
        int x0, y0, x1, y1, penW, penH;
        Picture want;
    };
    const Case cases[] = {
        // A single point with a 3 x 2 pen.
        {2, 1, 2, 1, 3, 2, {"......", "..###.", "..###.", "......"}},
        // Horizontal and vertical lines include both ends.
        {1, 1, 4, 1, 1, 1, {"......", ".####.", "......", "......"}},
        {4, 3, 4, 0, 1, 1, {"....#.", "....#.", "....#.", "....#."}},
        // Straight lines with wide and tall pens, and running off the map: the pen's sweep.
        {1, 3, 1, 0, 2, 2, {".##...", ".##...", ".##...", ".##..."}},
        {5, 2, 0, 2, 1, 2, {"......", "......", "######", "######"}},
        {3, -5, 3, 1, 1, 1, {"...#..", "...#..", "......", "......"}},
        // Bresenham, the same pixels in both directions.
        {0, 0, 4, 2, 1, 1, {"#.....", ".##...", "...##.", "......"}},
        {4, 2, 0, 0, 1, 1, {"#.....", ".##...", "...##.", "......"}},
        {1, 0, 3, 3, 1, 1, {".#....", "..#...", "..#...", "...#.."}},
        // A tall pen on a line running up to the right.
        {0, 3, 2, 0, 1, 2, {"..#...", ".##...", ".#....", "##...."}},
        // A wide pen: the union of pen rects.
        {0, 0, 3, 1, 2, 2, {"###...", "#####.", "..###.", "......"}},
    };
    for (const Case& c : cases) {
        PixelMap map = whiteMap(6, 4);
        Port port(map);
        port.setPenSize(c.penW, c.penH);
        port.moveTo(c.x0, c.y0);
        port.lineTo(c.x1, c.y1);
        EXPECT_EQ(picture(map), c.want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        // The pen ends on the second point itself, whatever its size and whichever way the line
        // ran.
        EXPECT_EQ(port.penPosition(), pt(c.x1, c.y1));
    }
}

TEST(Port, ZeroPenDrawsNothingButMoves) {
    PixelMap map = whiteMap(4, 4);
    Port port(map);
    // One zero dimension is enough to make the pen paint nothing; the height here is still 1.
    port.setPenSize(0, 1);
    port.moveTo(0, 0);
    port.lineTo(3, 3);
    port.frameRect(rect(0, 0, 4, 4));
    port.frameOval(rect(0, 0, 4, 4));
    EXPECT_EQ(picture(map), (Picture{"....", "....", "....", "...."}));
    // The position comes from lineTo; the two frame calls after it must leave the pen where it is.
    EXPECT_EQ(port.penPosition(), pt(3, 3));
}

// With a 2 x 1 pen, rect(0, 0, 7, 5) loses its inset rect(2, 1, 5, 4), which leaves sides two
// pixels wide and edges one pixel high. For rect(0, 0, 4, 3) the inset runs from x = 2 to x = 2,
// is empty and takes nothing away. An empty rect frames nothing.
TEST(Port, FrameRectIsTheRectMinusItsInsetByThePen) {
    struct Case {
        Rect r;
        int penW, penH;
        Picture want;
    };
    const Case cases[] = {
        {rect(1, 0, 6, 4), 1, 1, {".#####.", ".#...#.", ".#...#.", ".#####."}},
        {rect(0, 0, 7, 5), 2, 1, {"#######", "##...##", "##...##", "##...##", "#######"}},
        // No room inside: the whole rect.
        {rect(0, 0, 4, 3), 2, 1, {"####...", "####...", "####...", ".......", "......."}},
        {rect(3, 3, 3, 9), 1, 1, {".......", ".......", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        // The cases differ in height, so the map takes as many rows as the picture has.
        PixelMap map = whiteMap(7, int(c.want.size()));
        Port port(map);
        port.setPenSize(c.penW, c.penH);
        port.frameRect(c.r);
        EXPECT_EQ(picture(map), c.want);
    }
}

TEST(Port, EraseUsesTheBackPatternAndFillTheGivenOne) {
    // This map is not whitened first; the three calls below together cover its eight pixels.
    PixelMap map(4, 2, 32);
    Port port(map);
    port.setForeColor(kRed);
    port.setBackColor(kWhite);
    // The back pattern has not been set yet, and the port starts with one that erases to the plain
    // back colour.
    port.eraseRect(rect(0, 0, 4, 1));
    port.setBackPattern(Pattern::gray());
    // Erasing with a pattern uses both colours: at (0, 1) gray gives the back colour, at (1, 1)
    // the fore colour.
    port.eraseRect(rect(0, 1, 2, 2));
    port.fillRect(rect(2, 1, 4, 2), Pattern::black());
    EXPECT_EQ(picture(map, {{0xFF0000, 'r'}}), (Picture{"....", ".rrr"}));
}

TEST(Port, DrawsOnlyInsideClipAndVisibleRegion) {
    PixelMap map = whiteMap(6, 4);
    Port port(map);
    port.setClip(rect(1, 0, 6, 3));
    // Column 3 is missing from the visible region, so the drawable region, the intersection of
    // clip and visible region, falls into two rects.
    port.setVisibleRegion(Region(rect(0, 0, 6, 4)).subtracted(rect(3, 0, 4, 4)));
    port.paintRect(rect(-10, -10, 100, 100));
    port.setCPixel(0, 3, kBlack); // clipped
    EXPECT_EQ(picture(map), (Picture{".##.##", ".##.##", ".##.##", "......"}));
    EXPECT_EQ(port.drawableRegion(), Region(rect(1, 0, 3, 3)).united(Region(rect(4, 0, 6, 3))));
    // An empty clip must block drawing altogether rather than mean that there is no clip. Row 3
    // was outside the first clip and is still white, so paint leaking through would show there.
    port.setClip(rect(5, 5, 5, 5));
    port.paintRect(rect(0, 0, 6, 4));
    port.setCPixel(0, 3, kBlack);
    EXPECT_EQ(picture(map)[3], "......");
}

// A solid rect on a 32-bit map is painted by block copies of its first row: every width
// about the doublings (1 to 9 pixels), from any column and clipped in two pieces, must give
// the pixels the 24-bit map's row-by-row painting gives, and nothing beside them.
TEST(Port, SolidRectsOf32BitMapsPaintWhatEveryDepthPaints) {
    for (int width = 1; width <= 9; ++width)
        for (int left : {0, 1, 3}) {
            PixelMap wide = whiteMap(14, 5), deep = whiteMap(14, 5, 24);
            for (PixelMap* map : {&wide, &deep}) {
                Port port(*map);
                // This takes away the single pixel (5, 2), so a rect that reaches across column 5
                // is split in its middle row but stays whole in the rows above and below.
                port.setClip(Region(rect(0, 0, 14, 5)).subtracted(rect(5, 2, 6, 3)));
                port.setForeColor(kRed);
                port.paintRect(rect(left, 1, left + width, 4));
            }
            const Picture want = picture(deep, {{0xFF0000, 'r'}});
            EXPECT_EQ(picture(wide, {{0xFF0000, 'r'}}), want) << width << " wide from " << left;
            // Comparing the two maps would not notice the same mistake in both. Row 1 is not cut
            // by the clip, so its count of red pixels must equal the width.
            EXPECT_EQ(std::count(want[1].begin(), want[1].end(), 'r'), width);
        }
}

TEST(Port, SetCPixelAndDirtyRegion) {
    PixelMap map = whiteMap(3, 1);
    Port port(map);
    port.setCPixel(1, 0, kRed);
    // Column 7 is beyond the three-pixel map, and the write is dropped.
    port.setCPixel(7, 0, kRed);
    EXPECT_EQ(port.getCPixel(1, 0), kRed);
    EXPECT_EQ(picture(map, {{0xFF0000, 'r'}})[0], ".r.");
    port.addDirty(rect(0, 0, 2, 1));
    port.addDirty(rect(1, 0, 3, 1));
    // Overlapping additions join into one region, here columns 0 to 2. Taking the region also
    // empties it, as the next check shows.
    EXPECT_EQ(port.takeDirty(), Region(rect(0, 0, 3, 1)));
    EXPECT_TRUE(port.dirtyRegion().isEmpty());
}

TEST(Port, ScrollRectMovesPixelsAndAnswersTheVacatedArea) {
    auto makeMap = [] {
        PixelMap map = whiteMap(6, 3);
        const char* rows[] = {"abcdef", "ghijkl", "mnopqr"};
        // The letter's code becomes the red and green bytes, 'a' giving 0x616100, so the 18 pixels
        // all differ and a misplaced one can be named in the picture.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) map.setColor(x, y, Rgb::fromPacked(0x010100u * uint32_t(rows[y][x])));
        return map;
    };
    std::map<uint32_t, char> legend{{0xFFFFFF, '.'}};
    for (char c = 'a'; c <= 'r'; ++c) legend[0x010100u * uint32_t(c)] = c;

    {
        PixelMap map = makeMap();
        Port port(map);
        // Columns 1 to 4 hold b, c, d and e. Moved by two, b and c land in columns 3 and 4, while
        // d and e would leave the rect and are lost. Columns 1 and 2 are vacated and turn white; a
        // and f lie outside the rect and stay.
        const Region vacated = port.scrollRect(rect(1, 0, 5, 3), 2, 0);
        EXPECT_EQ(vacated, Region(rect(1, 0, 3, 3)));
        EXPECT_EQ(picture(map, legend), (Picture{"a..bcf", "g..hil", "m..nor"}));
    }
    {
        PixelMap map = makeMap();
        Port port(map);
        // A move up and to the left vacates an L shape: the bottom row and the right-hand column.
        const Region vacated = port.scrollRect(rect(0, 0, 6, 3), -1, -1);
        EXPECT_EQ(vacated, Region(rect(0, 2, 6, 3)).united(Region(rect(5, 0, 6, 2))));
        EXPECT_EQ(picture(map, legend), (Picture{"hijkl.", "nopqr.", "......"}));
    }
    {
        // A hidden column: what would have come from it is vacated too.
        PixelMap map = makeMap();
        Port port(map);
        port.setVisibleRegion(Region(rect(0, 0, 6, 3)).subtracted(rect(1, 0, 2, 3)));
        // Column 1 is hidden, so its b neither moves nor gets overwritten. Column 2 would have
        // received that b and is vacated instead, and column 0 is vacated as in any move to the
        // right.
        const Region vacated = port.scrollRect(rect(0, 0, 6, 1), 1, 0);
        EXPECT_EQ(vacated, Region(rect(0, 0, 1, 1)).united(Region(rect(2, 0, 3, 1))));
        EXPECT_EQ(picture(map, legend)[0], ".b.cde");
    }
    {
        PixelMap map = makeMap();
        Port port(map);
        // A move of 5 is longer than the 3 rows, so no source pixel stays inside and the whole
        // rect is vacated. The rect in the next check misses the map, which leaves nothing to move
        // or vacate.
        EXPECT_EQ(port.scrollRect(rect(0, 0, 6, 3), 0, 5), Region(rect(0, 0, 6, 3)));
        EXPECT_TRUE(port.scrollRect(rect(10, 10, 20, 20), 1, 1).isEmpty());
    }
}

// At 4 bits a move by one pixel is half a byte, so whole bytes cannot simply be copied. The pixels
// hold 1, 2, 3, 4 and must end as 0, 1, 2, 3.
TEST(Port, ScrollRectAtIndexedDepths) {
    for (int depth : {8, 4}) {
        PixelMap map(4, 1, depth);
        for (int x = 0; x < 4; ++x) map.setValue(x, 0, uint32_t(x + 1));
        Port port(map);
        port.setBackColor(kWhite);
        port.scrollRect(rect(0, 0, 4, 1), 1, 0);
        EXPECT_EQ(map.value(0, 0), 0u); // white is index 0
        EXPECT_EQ(map.value(1, 0), 1u);
        EXPECT_EQ(map.value(3, 0), 3u);
    }
}

}} // namespace
} // namespace lumetra::raster

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

// The same drawing at every depth gives the same pixels.
TEST(Port, EveryDepthDrawsTheSamePixels) {
    auto draw = [](PixelMap& map) {
        Port port(map);
        // The maps start without a known content, so the drawing has to lay down its own
        // background first.
        port.eraseRect(map.bounds());
        port.setForeColor(kBlack);
        port.setPenPattern(Pattern::darkGray());
        port.paintOval(rect(0, 0, 9, 7));
        port.penNormal();
        port.setPenMode(PenMode::PatXor);
        port.moveTo(0, 6);
        port.lineTo(8, 0);
        port.setPenMode(PenMode::PatCopy);
        // Red comes last and in copy mode. XOR works on indices in an indexed map, so inverting a
        // red pixel there need not give the colour that a direct map gives.
        port.setForeColor(kRed);
        port.frameRect(rect(2, 2, 7, 5));
    };
    PixelMap reference(9, 7, 32);
    draw(reference);
    const Picture want = picture(reference, {{0xFF0000, 'r'}});
    for (int depth : {24, 8, 4}) {
        PixelMap map(9, 7, depth);
        draw(map);
        // An indexed map may hold only a near match for red, so the legend asks the map which
        // colour its red index really shows.
        std::map<uint32_t, char> legend{{map.colorOfValue(map.valueOf(kRed)).packed(), 'r'}};
        EXPECT_EQ(picture(map, legend), want) << depth << " bits";
    }
}

// drawSegments gives the pixels of moveTo and lineTo segment by segment, whatever the
// segments, pen, mode, depth and clip: its grouped paths must not show.
TEST(Port, DrawSegmentsPaintsWhatLineToPaintsOneByOne) {
    using Segments = std::vector<int>;
    auto columns = [](int first, int last, int top, int bottom) {
        Segments s;
        for (int x = first; x <= last; ++x) s.insert(s.end(), {x, top, x, bottom});
        return s;
    };
    struct Set {
        const char* name;
        int width, height;
        Segments segments;
    };
    std::vector<Set> sets;
    {
        // A filled waveform wider than one group of held segments, drawn both ways up.
        Segments wave;
        for (int x = 0; x < 600; ++x) {
            const int reach = (x * 37) % 23, centre = 24;
            // Every third column runs from the bottom up, the others from the top down. Column 1
            // has reach 37 % 23 = 14 and a lower end of 53 % 19 = 15, so it covers rows 10 to 39.
            x % 3 ? wave.insert(wave.end(), {x, centre - reach, x, centre + (x * 53) % 19})
                  : wave.insert(wave.end(), {x, centre + (x * 53) % 19, x, centre - reach});
        }
        sets.push_back({"waveform", 610, 50, wave});
    }
    {
        // Second pieces of a column one row apart, touching, overlapping and inside, among
        // full columns, so that they meet in the table of columns.
        Segments pieces = {0, 0, 0, 3, 0, 5, 0, 6, 1, 0, 1, 3, 1, 4, 1, 6, 2, 2, 2, 9, 2, 5, 2, 12,
                           3, 1, 3, 15, 3, 4, 3, 6, 4, 7, 4, 9, 4, 0, 4, 5, 5, 0, 5, 19};
        const Segments full = columns(6, 29, 0, 19);
        pieces.insert(pieces.end(), full.begin(), full.end());
        sets.push_back({"pieces of one column", 32, 20, pieces});
    }
    sets.push_back({"lines of every kind together", 16, 12,
                    {0, 0, 15, 0, 3, 2, 3, 9, 15, 11, 0, 6, 5, 5, 5, 5, 2, 10, 9, 3, 8, 1, 8, 11, 12, 4, 1, 4,
                     -3, 2, 4, 2, 14, -5, 14, 20}});
    // A group of 512 columns spread 4 apart, the last one moved so that the group spans
    // 2047, 2048 or 2049 columns: sweeping 4 pixels for each painted one is the most allowed.
    for (const int last : {2046, 2047, 2048}) {
        Segments spread;
        // The loop adds 511 columns, the last at x = 2040, and the line after it adds the 512th.
        // Ending at 2047 makes the span 2048, exactly 4 x 512; ending at 2048 goes one column
        // over.
        for (int x = 0; x < 511 * 4; x += 4) spread.insert(spread.end(), {x, 0, x, 3});
        spread.insert(spread.end(), {last, 0, last, 3});
        sets.push_back({last == 2046 ? "512 columns over 2047" : last == 2047 ? "512 columns over 2048"
                                                                             : "512 columns over 2049",
                        2060, 5, spread});
    }
    struct Pen {
        const char* name;
        int width, height;
        PenMode mode;
        Pattern pattern;
        Rgb fore, back;
    };
    const Pen pens[] = {
        {"black", 1, 1, PenMode::PatCopy, Pattern::black(), kBlack, kWhite},
        {"red", 1, 1, PenMode::PatCopy, Pattern::black(), kRed, kWhite},
        {"gray pattern", 1, 1, PenMode::PatCopy, Pattern::gray(), kRed, kBlack},
        {"2 x 3", 2, 3, PenMode::PatCopy, Pattern::black(), kRed, kWhite},
        {"or", 1, 1, PenMode::PatOr, Pattern::black(), kRed, kWhite},
        {"xor", 1, 1, PenMode::PatXor, Pattern::black(), kBlack, kWhite},
        {"no width", 0, 1, PenMode::PatCopy, Pattern::black(), kBlack, kWhite},
    };
    for (const Set& set : sets)
        for (const Pen& pen : pens)
            for (const int depth : {32, 8})
                for (const bool split : {false, true}) {
                    auto draw = [&](bool together, Point& end) {
                        PixelMap map(set.width, set.height, depth);
                        for (int y = 0; y < set.height; ++y)
                            for (int x = 0; x < set.width; ++x)
                                map.setColor(x, y, (x + y) % 3 ? kWhite : (x % 2 ? kRed : kBlack));
                        Port port(map);
                        if (split) {
                            // The two clip rects cover different rows and leave two columns
                            // between them. For the 16 x 12 set they are (1, 1, 8, 11) and (10, 0,
                            // 16, 6), so columns 8 and 9 stay untouched.
                            Region clip(rect(1, 1, set.width / 2, set.height - 1));
                            clip.unite(rect(set.width / 2 + 2, 0, set.width, set.height / 2));
                            port.setClip(clip);
                        }
                        port.setPenSize(pen.width, pen.height);
                        port.setPenMode(pen.mode);
                        port.setPenPattern(pen.pattern);
                        port.setForeColor(pen.fore);
                        port.setBackColor(pen.back);
                        if (together) {
                            port.drawSegments(set.segments);
                        } else {
                            // A segment is four numbers, x0, y0, x1, y1; the bound makes sure that
                            // the last index read, i + 3, exists.
                            for (size_t i = 0; i + 3 < set.segments.size(); i += 4) {
                                port.moveTo(set.segments[i], set.segments[i + 1]);
                                port.lineTo(set.segments[i + 2], set.segments[i + 3]);
                            }
                        }
                        end = port.penPosition();
                        return map;
                    };
                    Point oneByOneEnd{}, togetherEnd{};
                    const PixelMap oneByOne = draw(false, oneByOneEnd), together = draw(true, togetherEnd);
                    int differing = 0;
                    std::string first;
                    for (int y = 0; y < set.height; ++y)
                        for (int x = 0; x < set.width; ++x)
                            if (oneByOne.value(x, y) != together.value(x, y) && differing++ == 0)
                                first = std::to_string(x) + "," + std::to_string(y);
                    EXPECT_EQ(differing, 0) << set.name << ", " << pen.name << ", depth " << depth
                                            << (split ? ", two clip rects" : "") << ": first at " << first;
                    // Grouping may paint columns in another order, but the pen must still end at
                    // the last segment's second point, even with a pen that has no width.
                    EXPECT_EQ(togetherEnd, oneByOneEnd) << set.name << ", " << pen.name;
                }
}

}} // namespace
} // namespace lumetra::raster
