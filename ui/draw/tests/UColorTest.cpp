/*
 * Checks a colour that is either three 16-bit components or, when its index is not -1, an entry in
 * a palette. The tests cover the named colour table, packing to 24 bits, equality, blending, text,
 * HLS and HSV conversion, the platform colour and two ways of storing it. What happens to the
 * index differs by call: some reset it to -1 and others leave it alone, so the tests set one first
 * and look at it afterwards.
 */
#include "ui/draw/UColor.h"

#include "ArchiveBytes.h"
#include "foundation/text/CmStr.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/raster/Color.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::be16;
using test::Bytes;
using test::readBytes;
using test::writeBytes;

// The unsigned type selects the packed RGB constructor; an int would be read as a colour number.
UColor rgb(uint32_t packed) { return UColor(packed); }

TEST(UColor, NamedColourTable)
{
    const struct {
        const char* name;
        const char* keyword;
        uint32_t rgb;
    } table[] = {
        {"Black", "black", 0x000000},
        {"White", "white", 0xFFFFFF},
        {"Gray 5", "gray5", 0xEBEBEB},
        {"Gray 10", "gray10", 0xEBEBEB},
        {"Gray 20", "gray20", 0xDEDEDE},
        {"Gray 30", "gray30", 0xC8C8C8},
        {"Gray 40", "gray40", 0xB4B4B4},
        {"Gray 50", "gray50", 0xA0A0A0},
        {"Gray 60", "gray60", 0x8C8C8C},
        {"Gray 70", "gray70", 0x787878},
        {"Gray 80", "gray80", 0x6E6E6E},
        {"Gray 90", "gray90", 0x505050},
        {"Red", "red", 0xFF0000},
        {"Light Red", "lightred", 0xFF7D7D},
        {"Dark Red", "darkred", 0x5A0000},
        {"Green", "green", 0x00FF00},
        {"Light Green", "lightgreen", 0x8CFF8C},
        {"Dark Green", "darkgray", 0x005A00},
        {"Blue", "blue", 0x0000FF},
        {"Light Blue", "lightblue", 0x99C1FF},
        {"Dark Blue", "darkblue", 0x00005A},
        {"Magenta", "magenta", 0xFF00FF},
        {"Light Magenta", "lightmagenta", 0xFFA3FF},
        {"Dark Magenta", "darkmagenta", 0x700070},
        {"Yellow", "yellow", 0xFFFF00},
        {"Light Yellow", "lightyellow", 0xFFFFC8},
        {"Dark Yellow", "darkyellow", 0x646400},
        {"Orange", "orange", 0xFFA500},
        {"Light Orange", "lightorange", 0xFFD564},
        {"Dark Orange", "darkorange", 0x9F6700},
        {"Gold", "gold", 0xFFCC66},
        {"Black 50", "black50", 0x323232},
        {"Black 70", "black70", 0x464646},
    };
    // Ties the length of the table to the class, so a colour added on one side only stops the
    // build.
    static_assert(std::size(table) == UColor::kNamedColorCount);
    for (int n = 0; n < UColor::kNamedColorCount; ++n) {
        const UColor c(n);
        EXPECT_EQ(c.index, -1) << n;
        EXPECT_EQ(c.getRGB(), table[n].rgb) << n;
        // An 8-bit value fills the high byte only: 0xEB becomes 0xEB00, not 0xEBEB.
        EXPECT_EQ(c.red, uint16_t((table[n].rgb >> 16) << 8)) << n; // low byte 0
        EXPECT_EQ(c.blue, uint16_t((table[n].rgb & 0xFF) << 8)) << n;
        EXPECT_STREQ(UColor::getColorName(n), table[n].name) << n;
        EXPECT_STREQ(UColor::getColorKeyword(n), table[n].keyword) << n;
        // Starts from a colour that is not in the table, so a call that returned true without
        // writing would still be caught.
        UColor parsed(uint32_t(0x010203));
        EXPECT_TRUE(UColor::fromString(table[n].keyword, parsed)) << n;
        EXPECT_EQ(parsed, c) << n;
    }
    EXPECT_EQ(UColor(), UColor(UColor::kBlack));
}

TEST(UColor, NumbersOutsideTheTableGiveColourZero)
{
    // The table runs from 0 to 32, so 33 is the first number past its end.
    for (int n : {-1, 33, 1000}) {
        EXPECT_EQ(UColor(n), UColor(UColor::kBlack)) << n;
        UColor c(UColor::kWhite);
        c.setNamed(n);
        EXPECT_EQ(c.getRGB(), 0u) << n;
        EXPECT_STREQ(UColor::getColorName(n), "Unknown Color") << n;
        // The name has a fallback text but the keyword is null, so callers must test it before
        // using it as a string.
        EXPECT_EQ(UColor::getColorKeyword(n), nullptr) << n;
    }
    EXPECT_STREQ(UColor::getColorName(32), "Black 70");
}

TEST(UColor, PackingUsesTheHighBytes)
{
    // Packing cuts off the low byte without rounding: 0x12FF gives 0x12, just as 0x1200 would.
    const UColor c(uint16_t(0x12FF), uint16_t(0x3401), uint16_t(0x56AB));
    EXPECT_EQ(c.getRGB(), 0x123456u);
    const UColor unpacked(uint32_t(0xFFABCDEF)); // the top byte is not a component
    EXPECT_EQ(unpacked.red, 0xAB00);
    EXPECT_EQ(unpacked.green, 0xCD00);
    EXPECT_EQ(unpacked.blue, 0xEF00);
    EXPECT_EQ(unpacked.index, -1);
}

// Between two palette colours only the index counts. A palette colour never equals a plain one
// here, even with the same components, and plain colours are compared on the full 16 bits, so
// 0xFF01 is not 0xFF00.
TEST(UColor, EqualityOfPaletteColoursIgnoresComponents)
{
    UColor a = rgb(0xFF0000);
    UColor b = rgb(0x00FF00);
    a.index = 3;
    b.index = 3;
    EXPECT_EQ(a, b);
    b.index = 4;
    EXPECT_NE(a, b);
    EXPECT_NE(a, rgb(0xFF0000));
    EXPECT_NE(rgb(0xFF0000), UColor(uint16_t(0xFF01), uint16_t(0), uint16_t(0)));
}

TEST(UColor, Blend)
{
    const UColor black(UColor::kBlack);
    const UColor white(UColor::kWhite);
    EXPECT_EQ(UColor(black, white, 0.0f), black);
    EXPECT_EQ(UColor(black, white, 1.0f), white);
    const UColor half(black, white, 0.5f);
    // Halfway from 0 to 0xFF00 is 0x7F80.
    EXPECT_EQ(half.red, 0x7F80);
    const UColor third(UColor(uint16_t(0), uint16_t(0), uint16_t(0)), UColor(uint16_t(10), uint16_t(0), uint16_t(0)),
                       0.33f);
    EXPECT_EQ(third.red, 3); // 3.3 truncated
    // The result is limited, not the fraction: 2.0 aims at twice 0xFF00 and stops at 0xFFFF, while
    // a fraction cut to 1.0 would have given 0xFF00. The other direction falls below zero and
    // stops at 0.
    EXPECT_EQ(UColor(black, white, 2.0f).red, 0xFFFF);
    EXPECT_EQ(UColor(white, black, 2.0f).red, 0);
    UColor palette = white;
    palette.index = 7;
    // A blend is always a plain colour here, even at fraction 0, where the result is otherwise the
    // first colour.
    EXPECT_EQ(UColor(palette, black, 0.0f).index, -1);
}

TEST(UColor, FromString)
{
    // Accepts a # with exactly six characters after it, or a keyword in its exact lower-case
    // spelling. In #12zz56 the red field gives 0x12, zz stops the parsing, and the valid 56 after
    // it is lost as well.
    const struct {
        const char* text;
        bool ok;
        uint32_t rgb;
    } cases[] = {
        {"#ff8000", true, 0xFF8000},
        {"#FF8000", true, 0xFF8000},
        {"#000000", true, 0x000000},
        {"#ff80", false, 0},
        {"ff8000", false, 0},
        {"#ff80000", false, 0},
        {"", false, 0},
        {"Red", false, 0},
        {"red", true, 0xFF0000},
        {"darkgray", true, 0x005A00},
        {"darkgreen", false, 0},
        {"gray10", true, 0xEBEBEB},
        // Fields that do not parse count as 0, and so do the ones after them.
        {"#zz8000", true, 0x000000},
        {"#12zz56", true, 0x120000},
    };
    for (const auto& c : cases) {
        // The odd colour and index 9 show that a refused text leaves the output untouched, index
        // included, while an accepted one sets the index to -1.
        UColor out(uint32_t(0x010203));
        out.index = 9;
        EXPECT_EQ(UColor::fromString(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out.getRGB(), c.rgb) << c.text;
            EXPECT_EQ(out.index, -1) << c.text;
        } else {
            EXPECT_EQ(out.getRGB(), 0x010203u) << c.text;
            EXPECT_EQ(out.index, 9) << c.text;
        }
    }
    UColor out(UColor::kGold);
    EXPECT_FALSE(UColor::fromString(nullptr, out));
    EXPECT_EQ(out, UColor(UColor::kGold));
}

TEST(UColor, ToString)
{
    UColor palette = rgb(0xFF0000);
    palette.index = 2;
    // A keyword is used only when the whole colour equals a table entry; otherwise the high bytes
    // are written as upper-case hex. Gray 5 and Gray 10 share 0xEBEBEB and the earlier entry wins.
    // The palette colour has the components of red but not its equality, so it comes out as hex
    // and its index is lost.
    const struct {
        UColor color;
        const char* text;
    } cases[] = {
        {rgb(0xEBEBEB), "gray5"},
        {UColor(uint16_t(0x1200), uint16_t(0x3400), uint16_t(0x5600)), "#123456"},
        {UColor(UColor::kDarkGreen), "darkgray"},
        {rgb(0xABCDEF), "#ABCDEF"},
        {rgb(0x000000), "black"},
        {palette, "#FF0000"},
        {UColor(uint16_t(0xFF01), uint16_t(0), uint16_t(0)), "#FF0000"}, // not equal to red
    };
    for (const auto& c : cases) {
        CmStr text;
        UColor::toString(c.color, text);
        EXPECT_STREQ(text.text(), c.text) << c.text;
    }
}

TEST(UColor, SetHLS)
{
    // Hue, lightness and saturation run from 0 to 255, so 85 and 170 are a third and two thirds of
    // the colour circle. In the last case red is 64 * (1 + 128/255) = 96.1, or 0x60, and blue is 2
    // * 64 - 96.1 = 31.9, cut to 0x1F. Green lies 42/42.5 of the way up from blue to red, at 95.4,
    // or 0x5F.
    const struct {
        int32_t h, l, s;
        uint32_t rgb;
    } cases[] = {
        {0, 128, 255, 0xFF0000}, // 255 * m1 is just below 1
        {85, 128, 255, 0x00FF00},
        {170, 128, 255, 0x0000FF},
        {0, 0, 0, 0x000000},
        {0, 255, 0, 0xFFFFFF},
        {42, 64, 128, 0x605F1F}, // red from q, green on the rising ramp, blue from p
    };
    for (const auto& c : cases) {
        UColor color(UColor::kGold);
        color.setHLS(c.h, c.l, c.s);
        EXPECT_EQ(color.getRGB(), c.rgb) << c.h << " " << c.l << " " << c.s;
        EXPECT_EQ(color.red & 0xFF, 0);
    }
    // Without saturation a grey whatever the hue.
    for (int32_t h : {0, 50, 200, 255}) {
        UColor grey;
        grey.setHLS(h, 100, 0);
        EXPECT_EQ(grey.red, grey.green) << h;
        EXPECT_EQ(grey.red, grey.blue) << h;
        EXPECT_EQ(grey.getRGB(), 0x646464u) << h;
    }
    UColor palette;
    palette.index = 4;
    palette.setHLS(0, 128, 255);
    // Only the components are replaced; the index stays, so this colour still refers to palette
    // entry 4.
    EXPECT_EQ(palette.index, 4);
    // Values far outside the scale stay defined.
    UColor wild;
    wild.setHLS(INT32_MAX, INT32_MIN, INT32_MAX);
    wild.setHLS(INT32_MIN, INT32_MAX, INT32_MIN);
}

TEST(UColor, GetHLSAndHSV)
{
    // Results are cut, not rounded: pure red has lightness 255 / 2 = 127, so setting 128 and
    // reading it back gives 127. For 0x336699 the largest component is 153 and the smallest 51,
    // which gives lightness 204 / 2 = 102, HLS saturation 255 * 102 / 204 = 127 and HSV saturation
    // 255 * 102 / 153 = 170.
    const struct {
        uint32_t rgb;
        int32_t h, l, s;     // getHLS
        int32_t hh, hs, hv;  // getHSV
    } cases[] = {
        {0xFFFFFF, 0, 255, 0, 0, 0, 255},
        {0x000000, 0, 0, 0, 0, 0, 0},
        {0xFF0000, 0, 127, 255, 0, 255, 255},
        {0x0000FF, 170, 127, 255, 170, 255, 255},
        {0xFFFF00, 42, 127, 255, 42, 255, 255},
        {0xFF00FF, 212, 127, 255, 212, 255, 255},
        {0x808080, 0, 128, 0, 0, 0, 128},
        {0x336699, 148, 102, 127, 148, 170, 153},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that greys get a hue and saturation of 0 written, not skipped.
        int32_t h = -1, l = -1, s = -1;
        rgb(c.rgb).getHLS(h, l, s);
        EXPECT_EQ(h, c.h) << std::hex << c.rgb;
        EXPECT_EQ(l, c.l) << std::hex << c.rgb;
        EXPECT_EQ(s, c.s) << std::hex << c.rgb;
        int32_t hh = -1, hs = -1, hv = -1;
        rgb(c.rgb).getHSV(hh, hs, hv);
        EXPECT_EQ(hh, c.hh) << std::hex << c.rgb;
        EXPECT_EQ(hs, c.hs) << std::hex << c.rgb;
        EXPECT_EQ(hv, c.hv) << std::hex << c.rgb;
    }
}

TEST(UColor, PlatformColour)
{
    raster::Rgb out;
    UColor(uint16_t(0x1234), uint16_t(0x5678), uint16_t(0x9ABC)).getPlatformColor(out);
    EXPECT_EQ(out, (raster::Rgb{0x1234, 0x5678, 0x9ABC}));
    UColor palette = rgb(0x123456);
    palette.index = 5;
    palette.getPlatformColor(out);
    // With an index set, the colour comes from the standard 8-bit table and its own components are
    // ignored.
    EXPECT_EQ(out, raster::ColorTable::standard(8)->color(5));
    palette.setPlatformColor(raster::Rgb{1, 2, 3});
    // Taking a platform colour turns a palette colour back into a plain one, and the 16-bit values
    // go in unscaled.
    EXPECT_EQ(palette.index, -1);
    EXPECT_EQ(palette.red, 1);
    EXPECT_EQ(palette.blue, 3);
}

TEST(UColor, ArchiveStoresRedBlueGreen)
{
    UColor c(uint16_t(0x1234), uint16_t(0x5678), uint16_t(0x9ABC));
    c.index = 6;
    bool ok = false;
    const Bytes bytes = writeBytes(c, &ok);
    EXPECT_TRUE(ok);
    // Six bytes, high byte first, with blue ahead of green. The index 6 is not stored, so reading
    // always gives a plain colour.
    EXPECT_EQ(bytes, (Bytes{0x12, 0x34, 0x9A, 0xBC, 0x56, 0x78}));
    UColor back(UColor::kGold);
    back.index = 2;
    EXPECT_TRUE(readBytes(back, bytes));
    EXPECT_EQ(back.index, -1);
    EXPECT_EQ(back.red, 0x1234);
    EXPECT_EQ(back.green, 0x5678);
    EXPECT_EQ(back.blue, 0x9ABC);

    UColor kept(UColor::kGold);
    // Four bytes cover red and blue only. The read fails on green and must not leave the first two
    // behind in the colour.
    EXPECT_FALSE(readBytes(kept, be16({1, 2})));
    EXPECT_EQ(kept, UColor(UColor::kGold));
}

TEST(UColor, AttributesHoldTheSixteenBitComponents)
{
    auto* tree = new FAttributes;
    EXPECT_TRUE(rgb(0xFF0102).saveAttributes(*tree));
    // The component is stored as a positive number: 0xFF00 reads back as 65280, not as a signed
    // -256.
    EXPECT_EQ(tree->getInt("Red"), 65280);
    EXPECT_EQ(tree->getInt("Green"), 0x0100);
    EXPECT_EQ(tree->getInt("Blue"), 0x0200);
    UColor loaded(UColor::kWhite);
    loaded.index = 3;
    EXPECT_TRUE(loaded.loadAttributes(*tree));
    // Unlike the archive, loading attributes leaves the index as it was.
    EXPECT_EQ(loaded.index, 3);
    EXPECT_EQ(loaded.red, 0xFF00);
    EXPECT_EQ(loaded.green, 0x0100);
    EXPECT_EQ(loaded.blue, 0x0200);
    tree->release();

    auto* partial = new FAttributes;
    partial->setInt("Green", 0x1234);
    UColor kept(UColor::kWhite);
    // Missing attributes are no failure: red keeps its old value and only green is replaced.
    EXPECT_TRUE(kept.loadAttributes(*partial));
    EXPECT_EQ(kept.red, 0xFF00);
    EXPECT_EQ(kept.green, 0x1234);
    partial->release();
}

}} // namespace
} // namespace lumetra
