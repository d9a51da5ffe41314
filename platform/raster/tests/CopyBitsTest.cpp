/*
 * Copies between small maps drawn from rows of characters and compares the result with another
 * picture. mapOf turns characters into pixels and picture turns them back, both through kLegend,
 * so a colour outside the legend reads as '?'. The table run by CopyModes holds results worked out
 * by hand; the single tests after it cover ports, clips, depth changes and copies within one map.
 * Where no picture is written out, a 24-bit destination gives the pixels that the 32-bit one must
 * match.
 */
#include "platform/raster/CopyBits.h"

#include "Pictures.h"

#include <gtest/gtest.h>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

using test::picture;
using test::Picture;
using test::whiteMap;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
const std::map<uint32_t, char> kLegend{{kRed, 'r'}, {kBlue, 'b'}, {kGreen, 'g'}};

// A map drawn from a picture with the legend above.
PixelMap mapOf(const Picture& rows, int depth = 32) {
    // The width comes from the first row alone, so there must be at least one row; a shorter later
    // row would leave its missing pixels unset.
    PixelMap map(int(rows[0].size()), int(rows.size()), depth);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            // A character that is neither '#' nor in the legend becomes white without an error,
            // and that includes '?', which only has a meaning when reading back.
            uint32_t c = rows[y][x] == '#' ? 0 : 0xFFFFFF;
            for (const auto& [colour, ch] : kLegend)
                if (ch == rows[y][x]) c = colour;
            map.setColor(int(x), int(y), Rgb::fromPacked(c));
        }
    return map;
}

struct CopyCase {
    const char* name;
    Picture source;
    Rect srcRect, dstRect;
    CopyMode mode;
    // want is compared with the whole map, so it also states which pixels of before must survive
    // the copy.
    Picture before, want;
    // maskRect counts only when this is set; otherwise copyBits gets a null pointer and no mask
    // applies.
    bool mask = false;
    Rect maskRect{};
};

class CopyModes : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyModes, CopyExactlyTheHandComputedPixels) {
    const CopyCase& c = GetParam();
    const PixelMap src = mapOf(c.source);
    PixelMap dst = mapOf(c.before);
    Port port(dst);
    // White is the key of the Transparent rows in the table: their '.' source pixels leave the
    // destination as it was.
    port.setBackColor(kWhite);
    copyBits(src, port, c.srcRect, c.dstRect, c.mode, c.mask ? &c.maskRect : nullptr);
    EXPECT_EQ(picture(dst, kLegend), c.want);
    // picture compares colours without alpha, so opacity needs a check of its own.
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) ASSERT_EQ(dst.alpha(x, y), 255);
}

// Destination column x takes source column x * source width / destination width, rounded down.
// scaleOddly spreads 3 columns over 5, which gives 0 0 1 1 2 and so "rrggb"; scaleDown takes
// columns and rows 0 and 2 of four. In sourceClippedToItsBounds source column -1 and row 2 lie
// outside the map, so destination column 0 and row 2 keep their blue.
INSTANTIATE_TEST_SUITE_P(
    Raster, CopyModes,
    ::testing::Values(
        CopyCase{"srcCopy", {"rb", "g#"}, rect(0, 0, 2, 2), rect(1, 1, 3, 3), CopyMode::SrcCopy,
                 {"....", "....", "...."}, {"....", ".rb.", ".g#."}},
        CopyCase{"sourceClippedToItsBounds", {"rb", "g#"}, rect(-1, 0, 2, 3), rect(0, 0, 3, 3), CopyMode::SrcCopy,
                 {"bbbb", "bbbb", "bbbb"}, {"brbb", "bg#b", "bbbb"}},
        CopyCase{"scaleUp", {"rb", "g#"}, rect(0, 0, 2, 2), rect(0, 0, 4, 4), CopyMode::SrcCopy,
                 {"....", "....", "....", "...."}, {"rrbb", "rrbb", "gg##", "gg##"}},
        CopyCase{"scaleDown", {"rgb#", "....", "#bgr", "...."}, rect(0, 0, 4, 4), rect(0, 0, 2, 2), CopyMode::SrcCopy,
                 {"..", ".."}, {"rb", "#g"}},
        CopyCase{"scaleOddly", {"rgb"}, rect(0, 0, 3, 1), rect(0, 0, 5, 1), CopyMode::SrcCopy, {"....."}, {"rrggb"}},
        CopyCase{"maskRect", {"rrr", "rrr"}, rect(0, 0, 3, 2), rect(0, 0, 3, 2), CopyMode::SrcCopy, {"...", "..."},
                 {".r.", "..."}, true, rect(1, 0, 2, 1)},
        CopyCase{"srcXorInvertsUnderBlack", {"#.", "#."}, rect(0, 0, 2, 2), rect(0, 0, 2, 2), CopyMode::SrcXor,
                 {"r.", "b#"}, {"?.", "?#"}},
        CopyCase{"transparentSkipsTheBackColour", {"r.", ".b"}, rect(0, 0, 2, 2), rect(0, 0, 2, 2),
                 CopyMode::Transparent, {"##", "##"}, {"r#", "#b"}},
        CopyCase{"transparentScaled", {"r."}, rect(0, 0, 2, 1), rect(0, 0, 4, 1), CopyMode::Transparent, {"####"},
                 {"rr##"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyBits, XorInvertsColoursAndTwiceRestores) {
    const PixelMap black = mapOf({"##"});
    PixelMap dst = mapOf({"rb"});
    Port port(dst);
    // A black source pixel flips every colour bit beneath it, FF0000 to 00FFFF, so a second copy
    // flips them all back.
    copyBits(black, port, rect(0, 0, 2, 1), rect(0, 0, 2, 1), CopyMode::SrcXor);
    EXPECT_EQ(dst.color(0, 0).packed(), 0x00FFFFu);
    EXPECT_EQ(dst.color(1, 0).packed(), 0xFFFF00u);
    copyBits(black, port, rect(0, 0, 2, 1), rect(0, 0, 2, 1), CopyMode::SrcXor);
    EXPECT_EQ(picture(dst, kLegend)[0], "rb");
}

TEST(CopyBits, TransparentKeysOnThePortsBackColour) {
    const PixelMap src = mapOf({"rb."});
    PixelMap dst = mapOf({"###"});
    Port port(dst);
    port.setBackColor(Rgb::fromPacked(kRed));
    copyBits(src, port, rect(0, 0, 3, 1), rect(0, 0, 3, 1), CopyMode::Transparent);
    // With red as the key the first pixel is skipped and stays black, while white, the key
    // elsewhere, is now copied like any other colour.
    EXPECT_EQ(picture(dst, kLegend)[0], "#b.");
    // Into a plain map the key is given.
    PixelMap plain = mapOf({"###"});
    copyBits(src, plain, rect(0, 0, 3, 1), rect(0, 0, 3, 1), CopyMode::Transparent, Rgb::fromPacked(kBlue));
    EXPECT_EQ(picture(plain, kLegend)[0], "r#.");
}

TEST(CopyBits, HonoursThePortsClipAndConvertsDepths) {
    const PixelMap src = mapOf({"rgb#"});
    PixelMap dst = whiteMap(4, 1, 8);
    Port port(dst);
    port.setClip(rect(1, 0, 3, 1));
    copyBits(src, port, rect(0, 0, 4, 1), rect(0, 0, 4, 1), CopyMode::SrcCopy);
    // The clip lets columns 1 and 2 through. picture needs an exact colour match, so the 8-bit map
    // must also give back pure green and pure blue.
    EXPECT_EQ(picture(dst, kLegend)[0], ".gb.");

    PixelMap from4(2, 1, 4);
    from4.setValue(0, 0, 3); // the standard table's red
    from4.setValue(1, 0, 15);
    PixelMap to32 = whiteMap(2, 1);
    copyBits(from4, to32, rect(0, 0, 2, 1), rect(0, 0, 2, 1), CopyMode::SrcCopy);
    // The expected colour is read from the table itself, so the check does not depend on the
    // legend's red.
    EXPECT_EQ(to32.color(0, 0), ColorTable::standard(4)->color(3));
    EXPECT_EQ(to32.color(1, 0), kBlack);
    PixelMap to24(2, 1, 24);
    copyBits(from4, to24, rect(0, 0, 2, 1), rect(0, 0, 2, 1), CopyMode::SrcCopy);
    EXPECT_EQ(to24.color(0, 0), ColorTable::standard(4)->color(3));
}

// 32-bit maps copy scaled words directly; the result must be the column and row mapping that
// every other depth gets, from any first column of the clip and with the source rect partly
// outside the source.
TEST(CopyBits, ScaledCopiesBetween32BitMapsMapLikeEveryDepth) {
    const PixelMap src = mapOf({"rgb#.rg", "#.rgbr.", "bb#rg.g"});
    struct Scale {
        Rect from, to;
    };
    for (const Scale& k : {Scale{rect(0, 0, 7, 3), rect(0, 0, 11, 5)}, Scale{rect(-2, 0, 7, 3), rect(1, 0, 13, 4)},
                           Scale{rect(0, 0, 7, 3), rect(0, 0, 3, 2)}, Scale{rect(1, 1, 7, 3), rect(2, 1, 17, 6)}}) {
        PixelMap wide = whiteMap(18, 6), deep = whiteMap(18, 6, 24);
        Port widePort(wide), deepPort(deep);
        // The clip starts inside the scaled area, so a copy must begin partway through the
        // mapping. In the first scale column 3 takes source column 3 * 7 / 11 = 1. In the second,
        // column 3 maps to -2 + 2 * 9 / 12 = -1, outside the source, and column 4 to source column
        // 0.
        widePort.setClip(rect(3, 0, 16, 6));
        deepPort.setClip(rect(3, 0, 16, 6));
        copyBits(src, widePort, k.from, k.to, CopyMode::SrcCopy);
        copyBits(src, deepPort, k.from, k.to, CopyMode::SrcCopy);
        EXPECT_EQ(picture(wide, kLegend), picture(deep, kLegend));
    }
}

// 32-bit maps also combine their words directly in an exclusive-or copy: every colour byte,
// not only the legend's, must come out as the 24-bit destination's pixel-by-pixel copy gives
// it, within the clip, with the source partly outside its map, and opaque.
TEST(CopyBits, XorBetween32BitMapsCombinesLikeEveryDepth) {
    PixelMap src(5, 3, 32);
    uint32_t next = 0x9E3779u;
    auto colour = [&] {
        // Unsigned arithmetic wraps, so each run gets the same colours. The shift keeps the upper
        // 24 bits, as the low bits of such a generator repeat after few steps.
        next = next * 1103515245u + 12345u;
        return Rgb::fromPacked(next >> 8);
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) src.setColor(x, y, colour());
    PixelMap wide(8, 4, 32), deep(8, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Drawn once and stored in both maps; a second call would give the other map a
            // different colour.
            const Rgb c = colour();
            wide.setColor(x, y, c);
            deep.setColor(x, y, c);
        }
    Port widePort(wide), deepPort(deep);
    widePort.setClip(rect(1, 0, 7, 4));
    deepPort.setClip(rect(1, 0, 7, 4));
    // The second copy lands on the result of the first. Its source starts at column -2 and goes to
    // destination column 0, so columns 0 and 1 have no source pixel and must stay unchanged.
    for (const Rect& from : {rect(0, 0, 5, 3), rect(-2, 1, 4, 4)}) {
        copyBits(src, widePort, from, offsetRect(from, 2, 1), CopyMode::SrcXor);
        copyBits(src, deepPort, from, offsetRect(from, 2, 1), CopyMode::SrcXor);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(wide.color(x, y), deep.color(x, y)) << x << ", " << y;
                ASSERT_EQ(wide.alpha(x, y), 255);
            }
    }
}

TEST(CopyBits, WithinOneMapReadsOnlyOldPixels) {
    PixelMap map = mapOf({"rgb..", "....."});
    copyBits(map, map, rect(0, 0, 3, 1), rect(1, 0, 4, 1), CopyMode::SrcCopy);
    // A plain left-to-right copy in place would read the red it had just written and give "rrrr.".
    EXPECT_EQ(picture(map, kLegend)[0], "rrgb.");
    // Halves the new row "rrgb" into the row below: columns 0 and 2 are taken, hence "rg".
    copyBits(map, map, rect(0, 0, 4, 1), rect(0, 1, 2, 2), CopyMode::SrcCopy);
    EXPECT_EQ(picture(map, kLegend)[1], "rg...");
}

TEST(CopyBits, EmptyRectsCopyNothing) {
    const PixelMap src = mapOf({"rr"});
    PixelMap dst = whiteMap(2, 1);
    copyBits(src, dst, rect(0, 0, 0, 1), rect(0, 0, 2, 1), CopyMode::SrcCopy);
    // Here the left edge lies past the right one, which counts as empty just like the zero width
    // above.
    copyBits(src, dst, rect(0, 0, 2, 1), rect(2, 0, 1, 1), CopyMode::SrcCopy);
    EXPECT_EQ(picture(dst)[0], "..");
}

}} // namespace
} // namespace lumetra::raster
