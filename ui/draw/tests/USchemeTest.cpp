/*
 * Tests the scheme object that supplies colours, pens, brushes, fonts and metrics by element
 * number, together with the drawing and menu routines built on it and a rectangle splitter. The
 * fixture builds a scheme, resets it and registers it before a test, and undoes this afterwards,
 * because the registered schemes, the metrics and the language are shared state. Drawing tests
 * paint on a canvas of a known background colour and compare the touched pixels with an expected
 * map, with chosen points or with a golden image.
 */
#include "ui/draw/UScheme.h"

#include <map>
#include <utility>

#include "DrawDeviceTestSupport.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Theme.h"
#include "ui/draw/USprite.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::Canvas;

// A background unlike the white and grays that the tests expect, so even a white pixel counts as
// drawn.
constexpr uint32_t kPaper = 0x123456;

class Schemes : public testing::TestFontEnvironment {
protected:
    void SetUp() override
    {
        TestFontEnvironment::SetUp();
        // The language decides which fonts are chosen, so it is fixed before the scheme is built.
        UFont::setLanguageForTests("us");
        scheme = new UScheme;
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, nullptr);
        canvas.bitmap->fillColor(UColor(kPaper));
    }
    void TearDown() override
    {
        // Unregistered before the release, so that the shared registration does not outlive the
        // scheme.
        UScheme::resetSchemes();
        scheme->release();
        // Metrics do not belong to a single scheme, so releasing this one would not undo a change
        // made by a test.
        UScheme::resetMetricsForTests();
        UFont::setLanguageForTests(nullptr);
        TestFontEnvironment::TearDown();
    }
    // Every pixel that is not paper, with its colour.
    std::map<std::pair<int, int>, uint32_t> ink()
    {
        std::map<std::pair<int, int>, uint32_t> out;
        for (int y = 0; y < canvas.pixels().height(); ++y)
            for (int x = 0; x < canvas.pixels().width(); ++x)
                if (canvas.at(x, y) != kPaper)
                    out[{x, y}] = canvas.at(x, y);
        return out;
    }
    // The pixels of a line from a to b (horizontal or vertical), in a colour.
    static void addLine(std::map<std::pair<int, int>, uint32_t>& into, UPoint a, UPoint b, uint32_t colour)
    {
        // Both ends are included and may come in either order. Where lines share a pixel the later
        // one sets its colour, as with real drawing, so callers add them in drawing order.
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
            for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
                into[{x, y}] = colour;
    }

    UScheme* scheme = nullptr;
    Canvas canvas{48, 32};
};

uint32_t named(int n) { return UColor::getNamedRGB(n); }

TEST_F(Schemes, ColourTableAndTheHighlightColour)
{
    UColor highlight;
    highlight.setPlatformColor(raster::kThemeHighlight);
    for (int32_t n = 0; n < SchemeElement::kCount; ++n) {
        // Two elements take the platform's highlight colour; the rest come from the default table.
        // That table still lists red for kSelect, so the highlight overrides it.
        const bool follows = n == SchemeElement::kSelect || n == SchemeElement::kListSelect;
        const UColor expected = follows ? highlight : UColor(UScheme::getDefaultColor(n));
        EXPECT_EQ(scheme->getColor(n), expected) << n;
        EXPECT_EQ(scheme->getPen(n).color, expected) << n;
    }
    EXPECT_EQ(UScheme::getDefaultColor(SchemeElement::kSelect), UColor::kRed);
    EXPECT_EQ(UScheme::getDefaultColor(SchemeElement::kTooltipBack), UColor::kLightYellow);

    UGrayScheme gray;
    gray.initColors();
    EXPECT_EQ(gray.getColor(SchemeElement::kSelect), highlight);
    // Here kSelect alone of the two follows the highlight, while kListSelect has a fixed gray.
    EXPECT_EQ(gray.getColor(SchemeElement::kListSelect), UColor(UColor::kGray30));
}

TEST_F(Schemes, NamesAreLookedUpExactly)
{
    EXPECT_EQ(findColorElement("frametop"), 7);
    EXPECT_EQ(findColorElement("datafieldledback"), 34);
    EXPECT_EQ(findColorElement("FrameTop"), -1);
    EXPECT_EQ(findFontElement("smallsongpos"), 13);
    // 0 is a real element number, so a failed lookup must be told by -1.
    EXPECT_EQ(findFontElement("message"), 0);
    EXPECT_EQ(findMetricElement("taboverlap"), 14);
    EXPECT_EQ(findMetricElement("listrowheight"), 7);
    EXPECT_EQ(findMetricElement(nullptr), -1);
    for (int32_t n = 0; n < SchemeElement::kCount; ++n)
        EXPECT_EQ(findColorElement(getColorElementName(n)), n);
    EXPECT_EQ(getColorElementName(35), nullptr);
}

TEST_F(Schemes, FontsFromTheTable)
{
    const UFont& large = scheme->getFont(SchemeFont::kLargeDataFont);
    EXPECT_EQ(large.size, 14);
    EXPECT_EQ(large.style, UFont::kBold);
    EXPECT_EQ(large.fontNumber, raster::fontNumber("Lucida Grand"));
    EXPECT_STREQ(large.getName(), raster::fontName(raster::fontNumber("Lucida Grand")).c_str());
    EXPECT_EQ(scheme->getFont(SchemeFont::kSmallMonospacedFont).fontNumber, raster::fontNumber("Monaco"));
    EXPECT_EQ(scheme->getFont(SchemeFont::kSmallMonospacedFont).size, 9);
    // Under "jp" every font is the Japanese face with its size and style.
    UFont::setLanguageForTests("jp");
    // getFont hands out a reference into the scheme, so the mode set here is still there when
    // initFonts fills in the face, size and style again.
    scheme->getFont(SchemeFont::kLabelFont).mode = UFont::kOpaque;
    scheme->initFonts();
    for (int32_t n = 0; n < SchemeFont::kCount; ++n)
        EXPECT_EQ(scheme->getFont(n).fontNumber, raster::fontNumber("Osaka")) << n;
    EXPECT_EQ(scheme->getFont(SchemeFont::kLargeDataFont).size, 14);
    // The text mode stays what it was.
    EXPECT_EQ(scheme->getFont(SchemeFont::kLabelFont).mode, UFont::kOpaque);
}

TEST_F(Schemes, TheFallbackSchemeShowsDataInTheMessageFont)
{
    auto* plain = new UScheme;
    resetScheme(plain);
    UScheme::setSchemes(scheme, scheme, plain);
    // Addresses are compared: the fallback scheme returns the message font object itself, not an
    // equal copy.
    EXPECT_EQ(&plain->getFont(SchemeFont::kDataFont), &plain->getFont(SchemeFont::kMessageFont));
    EXPECT_EQ(&plain->getFont(SchemeFont::kSmallDataFont), &plain->getFont(SchemeFont::kMessageFont));
    EXPECT_EQ(scheme->getFont(SchemeFont::kDataFont).size, 11);
    EXPECT_EQ(&plain->getFont(SchemeFont::kLargeDataFont), &plain->getFont(SchemeFont::kLargeDataFont));
    plain->release();
}

TEST_F(Schemes, ElementsOutsideTheTablesAreElementZero)
{
    EXPECT_EQ(&scheme->getPen(35), &scheme->getPen(0));
    EXPECT_EQ(&scheme->getBrush(-1), &scheme->getBrush(0));
    EXPECT_EQ(&scheme->getPen(34), &scheme->getPen(34));
    EXPECT_EQ(&scheme->getFont(14), &scheme->getFont(0));
    EXPECT_EQ(scheme->getMetric(15), scheme->getMetric(0));
    EXPECT_EQ(scheme->getMetric(14), 3);
    // Reading falls back to element 0, but writing must not: metric 0 still has its 8 after both
    // calls.
    scheme->setMetric(15, 99);
    scheme->setMetric(-1, 99);
    EXPECT_EQ(scheme->getMetric(0), 8);
}

TEST_F(Schemes, MetricsSurviveASchemeReset)
{
    const USkinSchemeEntry first[] = {{USkinSchemeEntry::kSize, "listrowheight", 20, UColor(), nullptr}};
    applySkinScheme(scheme, first, 1);
    EXPECT_EQ(scheme->getMetric(SchemeMetric::kListRowHeight), 20);
    resetScheme(scheme);
    // An empty skin is passed as null with a count of 0; neither it nor the reset brings back the
    // earlier row height.
    applySkinScheme(scheme, nullptr, 0);
    EXPECT_EQ(scheme->getMetric(SchemeMetric::kListRowHeight), 20);
    // One table for every scheme.
    UScheme other;
    EXPECT_EQ(other.getMetric(SchemeMetric::kListRowHeight), 20);
}

TEST_F(Schemes, SkinEntriesChangePenAndBrushTogether)
{
    UFont skinFont(3, 17, UFont::kItalic);
    skinFont.setColor(UColor(UColor::kRed));
    const USkinSchemeEntry entries[] = {
        {USkinSchemeEntry::kColor, "frametop", 0, UColor(uint32_t(0xABCDEF)), nullptr},
        {USkinSchemeEntry::kColor, "nosuchcolour", 0, UColor(uint32_t(0x010101)), nullptr},
        {USkinSchemeEntry::kFont, "tab", 0, UColor(), &skinFont},
        {USkinSchemeEntry::kFont, "list", 0, UColor(), nullptr},
        {USkinSchemeEntry::kCursor, "arrow", 0, UColor(), nullptr},
        {USkinSchemeEntry::kSize, "margin", 5, UColor(), nullptr},
    };
    const UFont listBefore = scheme->getFont(SchemeFont::kListFont);
    // The unknown colour name is passed over, and the list font entry without a font leaves that
    // font alone; the margin entry after them still takes effect.
    applySkinScheme(scheme, entries, 6);
    EXPECT_EQ(scheme->getPen(SchemeElement::kFrameTop).color.getRGB(), 0xABCDEFu);
    EXPECT_EQ(scheme->getBrush(SchemeElement::kFrameTop).color.getRGB(), 0xABCDEFu);
    EXPECT_EQ(scheme->getColor(SchemeElement::kFrameTop).getRGB(), 0xABCDEFu);
    const UFont& tab = scheme->getFont(SchemeFont::kTabFont);
    EXPECT_EQ(tab.size, 17);
    EXPECT_EQ(tab.style, UFont::kItalic);
    EXPECT_EQ(tab.color, UColor(UColor::kRed));
    EXPECT_STREQ(tab.getName(), "Courier");
    EXPECT_EQ(scheme->getFont(SchemeFont::kListFont).size, listBefore.size);
    EXPECT_EQ(scheme->getMetric(SchemeMetric::kMargin), 5);
}

// Returns a made-up address that is compared but never dereferenced, so no real view is needed.
UView* makeMarker(const URect&, int32_t, UValue*, const char*) { return reinterpret_cast<UView*>(0x1000); }

TEST_F(Schemes, ControlsComeFromTheRegisteredFactories)
{
    EXPECT_EQ(scheme->createControl(0, URect(), 0, nullptr, "OK"), nullptr);
    UScheme::registerControlFactory(2, &makeMarker);
    EXPECT_EQ(scheme->createControl(2, URect(), 0, nullptr, "Check"), reinterpret_cast<UView*>(0x1000));
    EXPECT_EQ(scheme->createControl(6, URect(), 0, nullptr, "none"), nullptr);
    EXPECT_EQ(scheme->createControl(-1, URect(), 0, nullptr, "none"), nullptr);
    // Registration is static and would otherwise carry over into later tests.
    UScheme::registerControlFactory(2, nullptr);
    // Without a skin no named colour is found and the default stands.
    UColor c;
    EXPECT_FALSE(scheme->findSkinColor("anything", c));
    scheme->getColorOrDefault("anything", UColor::kBlue, c);
    EXPECT_EQ(c, UColor(UColor::kBlue));
}

TEST_F(Schemes, ThreeDFramesTouchExactlyTheirEdges)
{
    for (const bool raised : {true, false}) {
        canvas.bitmap->fillColor(UColor(kPaper));
        draw3DFrame(scheme, canvas.device, URect(2, 2, 12, 10), raised);
        const uint32_t first = raised ? named(UColor::kWhite) : named(UColor::kGray50);
        const uint32_t second = raised ? named(UColor::kGray50) : named(UColor::kWhite);
        std::map<std::pair<int, int>, uint32_t> expected;
        addLine(expected, UPoint(2, 9), UPoint(2, 2), first);
        addLine(expected, UPoint(2, 2), UPoint(10, 2), first);
        addLine(expected, UPoint(3, 9), UPoint(11, 9), second);
        // The rectangle ends at 12 and 10, so its last column is 11 and its last row 9. The top
        // line stops at 10, which leaves the corner (11, 2) to the right edge.
        addLine(expected, UPoint(11, 9), UPoint(11, 2), second);
        EXPECT_EQ(ink(), expected) << raised;
    }
    testing::expectGolden(canvas, "frame-sunken");
}

TEST_F(Schemes, FieldBevelsTouchExactlyTheirEdges)
{
    const uint32_t bottom = named(UColor::kWhite), top = named(UColor::kGray80);
    scheme->drawFieldBevel(canvas.device, URect(4, 4, 20, 14), false);
    std::map<std::pair<int, int>, uint32_t> expected;
    addLine(expected, UPoint(4, 12), UPoint(4, 4), bottom);
    addLine(expected, UPoint(4, 4), UPoint(20, 4), bottom);
    addLine(expected, UPoint(4, 13), UPoint(19, 13), top);
    addLine(expected, UPoint(19, 13), UPoint(19, 5), top);
    EXPECT_EQ(ink(), expected);
    testing::expectGolden(canvas, "field-bevel");

    canvas.bitmap->fillColor(UColor(kPaper));
    // With the last argument true, the two horizontal edges are left out and the sides alone
    // remain.
    scheme->drawFieldBevel(canvas.device, URect(4, 4, 20, 14), true);
    expected.clear();
    addLine(expected, UPoint(4, 4), UPoint(4, 13), bottom);
    addLine(expected, UPoint(19, 12), UPoint(19, 5), top);
    EXPECT_EQ(ink(), expected);
}

TEST_F(Schemes, TrianglesPointDownAndUp)
{
    scheme->drawTriangle(canvas.device, URect(9, 9, 20, 20), true);
    // Relative to (10, 10): the closing top edge in "framebottom" last.
    const uint32_t top = named(UColor::kWhite), bottom = named(UColor::kGray50);
    // Looking up a missing pixel in the map adds it with colour 0, which fails the comparison.
    // Absence is therefore checked with count().
    auto dots = ink();
    for (int x = 0; x <= 7; ++x)
        EXPECT_EQ(dots[std::make_pair(10 + x, 10)], bottom) << x;
    EXPECT_EQ(dots[std::make_pair(14, 17)], bottom);
    EXPECT_EQ(dots[std::make_pair(18, 9)], top);
    EXPECT_EQ(dots.count(std::make_pair(10, 9)), 0u);
    canvas.bitmap->fillColor(UColor(kPaper));
    scheme->drawTriangle(canvas.device, URect(9, 9, 20, 20), false);
    dots = ink();
    for (int x = 0; x <= 7; ++x)
        EXPECT_EQ(dots[std::make_pair(10 + x, 16)], top) << x;
    // Pointing up, the wide edge lies in row 16 and the tip in row 9, where the downward one has
    // them in rows 10 and 17.
    EXPECT_EQ(dots[std::make_pair(14, 9)], bottom);
    EXPECT_EQ(dots[std::make_pair(18, 17)], top);
}

TEST_F(Schemes, ValueBarsSplitAtTheFraction)
{
    Canvas bar(120, 12);
    const URect r(10, 0, 110, 10);
    const UBrush blue(UColor::kBlue);
    struct Case {
        float fraction;
        int split;
    };
    // The bar is 100 wide from 10, so the split is 10 + 100 × fraction: 0.5 gives 60. 1.5 is held
    // to 1 and gives 110.
    for (const Case c : {Case{0.5f, 60}, Case{0.0f, 10}, Case{1.0f, 110}, Case{1.5f, 110}}) {
        bar.bitmap->fillColor(UColor(kPaper));
        scheme->drawValueBar(bar.device, r, c.fraction, nullptr, blue, UFont());
        EXPECT_EQ(bar.at(9, 5), kPaper) << c.fraction;
        EXPECT_EQ(bar.at(110, 5), kPaper) << c.fraction;
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(bar.at(x, 5), x < c.split ? named(UColor::kBlue) : named(UColor::kWhite))
                << c.fraction << " at " << x;
    }
    bar.bitmap->fillColor(UColor(kPaper));
    // A negative fraction is not held to 0, which would paint the bar white; the bar turns gray
    // instead.
    scheme->drawValueBar(bar.device, r, -1.0f, nullptr, blue, UFont());
    EXPECT_EQ(bar.at(50, 5), named(UColor::kGray20));
    EXPECT_EQ(bar.at(10, 0), named(UColor::kGray20));

    // The default bar: blue, text in "datafieldfore", transparent.
    bar.bitmap->fillColor(UColor(kPaper));
    scheme->drawMeter(bar.device, r, 0.25f, "ab");
    EXPECT_EQ(bar.at(20, 1), named(UColor::kBlue));
    EXPECT_EQ(bar.at(80, 1), named(UColor::kWhite));
    // drawMeter leaves its font set on the device, so text drawn next would use size 11 unless
    // another font is set.
    EXPECT_EQ(bar.device->getFont().size, 11);
    testing::expectGolden(bar, "value-bar");
}

TEST_F(Schemes, MenuItemsAreMeasuredFromTheLabelFont)
{
    UPoint size;
    USchemeMenuItem separator;
    separator.title = "~-~";
    scheme->measureMenuItem(separator, size);
    // This title marks a separator: its three characters would be 18 wide, but it measures 1 by 5.
    EXPECT_EQ(size, UPoint(1, 5));
    // Label font, test font at 12: 6 per character, 12 high; 4 around and 14 beside.
    USchemeMenuItem open;
    open.title = "Open";
    scheme->measureMenuItem(open, size);
    EXPECT_EQ(size, UPoint(24 + 4 + 14, 12 + 4));
    open.shortcut = "Ctrl+O";
    scheme->measureMenuItem(open, size);
    // Title 24, shortcut 36 and a gap of 10 between them, plus the 18 of padding, make 88.
    EXPECT_EQ(size, UPoint(24 + 36 + 10 + 4 + 14, 16));
    // A sub-menu shows no shortcut.
    open.hasSubMenu = true;
    scheme->measureMenuItem(open, size);
    EXPECT_EQ(size.x, 24 + 4 + 14);
    auto* icon = new UBitmap(UPoint(20, 30));
    open.icon = icon;
    scheme->measureMenuItem(open, size);
    // The icon's width of 20 and a 4 beside it take the place of the 14: 24 + 4 + 20 + 4 = 52. The
    // height is that of the taller part, 30 against 12, plus 4.
    EXPECT_EQ(size, UPoint(24 + 4 + 20 + 4, 34));
    icon->release();
}

TEST_F(Schemes, MenuItemsDrawTitleShortcutAndHighlight)
{
    Canvas menu(100, 20);
    USchemeMenuItem item;
    item.title = "Ab";
    item.shortcut = "C";
    scheme->drawMenuItem(item, menu.device, URect(0, 0, 100, 20), kMenuItemHilited);
    UColor select = scheme->getColor(SchemeElement::kSelect);
    EXPECT_EQ(menu.at(1, 1), select.getRGB());
    // The title starts 2 + 14 in, the shortcut ends 2 from the right, white when hilited.
    const int baseline = 2 + (16 - 12) / 2 + 9;
    // baseline is 13, and row 12 is the lowest row of the character boxes. Column 16 is the first
    // of the title, so 15 still shows the highlight.
    EXPECT_EQ(menu.at(16, baseline - 1), named(UColor::kWhite));
    EXPECT_EQ(menu.at(15, baseline - 1), select.getRGB());
    EXPECT_EQ(menu.at(96, baseline - 1), named(UColor::kWhite));
    // The shortcut runs from 92 to 98, but its box is one narrower and ends at column 96.
    EXPECT_EQ(menu.at(97, baseline - 1), select.getRGB());
    // A disabled item is never highlighted; grayed text is Gray 50.
    scheme->drawMenuItem(item, menu.device, URect(0, 0, 100, 20),
                         kMenuItemHilited | kMenuItemDisabled | kMenuItemGrayed);
    EXPECT_EQ(menu.at(1, 1), scheme->getColor(SchemeElement::kMenuBack).getRGB());
    EXPECT_EQ(menu.at(16, baseline - 1), named(UColor::kGray50));
    // A separator is one line across the middle.
    item.title = "~-~";
    scheme->drawMenuItem(item, menu.device, URect(0, 0, 100, 20), 0);
    EXPECT_EQ(menu.setInRow(10).size(), 100u);
    EXPECT_EQ(menu.at(50, 10), named(UColor::kGray50));
    EXPECT_EQ(menu.at(50, 9), scheme->getColor(SchemeElement::kMenuBack).getRGB());
}

// split divides a into what b leaves uncovered and what it covers: part1 is a strip across the
// full width above or below b, part2 the strip beside b for the remaining height, and common the
// rest. For b = (5, 13, 25, 33) the areas are 60, 85 and 255, together the 400 of a. If b lies
// apart from a, common is the whole of a, so it cannot serve as a test for overlap.
TEST(USprite, SplitTable)
{
    struct Case {
        URect b;
        URect part1, part2, common;
    };
    const URect a(10, 10, 30, 30);
    const Case cases[] = {
        {URect(5, 13, 25, 33), URect(10, 10, 30, 13), URect(25, 13, 30, 30), URect(10, 13, 25, 30)},
        {URect(15, 13, 35, 33), URect(10, 10, 30, 13), URect(10, 13, 15, 30), URect(15, 13, 30, 30)},
        {URect(15, 7, 35, 27), URect(10, 27, 30, 30), URect(10, 10, 15, 27), URect(15, 10, 30, 27)},
        {URect(5, 7, 25, 27), URect(10, 27, 30, 30), URect(25, 10, 30, 27), URect(10, 10, 25, 27)},
        {URect(10, 10, 30, 30), URect(), URect(), a},
        {URect(50, 50, 70, 70), URect(), URect(), a},
    };
    for (const Case& c : cases) {
        URect p1, p2, common;
        USprite::split(a, c.b, p1, p2, common);
        EXPECT_EQ(p1, c.part1) << c.b.left << "," << c.b.top;
        EXPECT_EQ(p2, c.part2) << c.b.left << "," << c.b.top;
        EXPECT_EQ(common, c.common) << c.b.left << "," << c.b.top;
    }
}

}} // namespace
} // namespace lumetra
