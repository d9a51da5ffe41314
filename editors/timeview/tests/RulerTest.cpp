// The ruler of an editor window as the headless server shows it: ticks, cycle band and
// locator handles at the pixels the ruler's rules give, compared with a map the test
// paints; its labels; and the mouse: locating, new cycles, zooming, the transport.

#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/tests/LaneEditorScene.h"
#include "foundation/text/CmStr.h"
#include "model/MModelServices.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The lane scene opens in a window of this size. The tests compare at most the first 400 ruler
// columns, which leaves room on the right for whatever else the editor places there.
constexpr int32_t kWidth = 600;
constexpr int32_t kHeight = 300;
// Three different colours, so that a pixel tells by itself which skin entry the band was drawn
// from.
constexpr uint32_t kCycleRGB = 0x2080C0, kInverseRGB = 0xC02080, kLocalRGB = 0x20C080;

// Stands in for a skin when handed to UScheme::setSkinColorLookup. A name outside the table
// returns false and leaves out untouched, so a caller must look at the result before using the
// colour.
bool skinColours(const char* name, UColor& out)
{
    const struct {
        const char* name;
        uint32_t rgb;
    } table[] = {{"cycleRange", kCycleRGB}, {"cycleRangeInverse", kInverseRGB}, {"cycleRangeLocal", kLocalRGB}};
    for (const auto& entry : table)
        if (std::strcmp(entry.name, name) == 0) {
            out = UColor(entry.rgb);
            return true;
        }
    return false;
}

// A colour is held either as an index into the named colours or as a direct RGB value. A negative
// index means the latter, and pixels can be compared only after both have been brought to packed
// RGB.
uint32_t rgbOf(const UColor& colour) { return colour.index >= 0 ? UColor::getNamedRGB(colour.index) : colour.getRGB(); }

// A transport device that records, runs and is started and stopped; its locators are the
// transport's.
class Deck final : public MTransportDeviceHook {
public:
    void setMaxTime(const TTime&) override {}
    void setMarkerDevice(PMarkerDevice*) override {}
    bool locate(const TTime& position) override
    {
        // Kept in seconds whatever domain the ruler asks in, so the tests can compare plain
        // numbers.
        located = position.convertInto(gSecondsDomain);
        ++locates;
        return true;
    }
    // The position is wherever the last locate put it and does not advance while running, so it
    // stays predictable however long a scripted gesture takes.
    TTime getPositionTime() override { return TTime(gSecondsDomain, located); }
    TTime getDisplayedPositionTime() const override { return TTime(gSecondsDomain, located); }
    // The assignment is also the result: the deck is running afterwards and the start reports
    // success.
    bool start() override { return running = true; }
    bool stop() override
    {
        running = false;
        return true;
    }
    bool isRunning() const override { return running; }
    bool isRecordOn() const override { return recording; }
    void setMetronomeOn(CmObject*) override {}
    bool isPrePostRollOn() override { return false; }
    TTime getPrerollTime() override { return TTime(); }
    TTime getPostrollTime() override { return TTime(); }

    bool running = false;
    bool recording = false;
    // No test locates to a negative time, so -1 shows that nothing has located yet.
    double located = -1.0;
    int32_t locates = 0;
};

// Checks a ruler from both ends: paint() and linearTicks() rebuild the expected pixels from the
// scale, while the mouse tests drive the headless host and read the transport, the deck or the
// scale afterwards. SetUp prepares the global transport, services and scheme. A test that uses the
// scene must call open() before touching editor, ruler or scale. After changing locators, options
// or the detached state, a test calls invalidateAll() and run() before it captures again.
class RulerTest : public WindowTest {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        MModelServices::instance().transportDevice = &deck;
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        // Gives up the reference from new. The tests go on using the scheme through
        // getCurrentScheme(), so from here on it lives by the references setSchemes took.
        scheme->release();
        // At the default 0.1 s a pixel these locators fall on columns 50 and 200, the numbers that
        // many tests below count on.
        TGTransport::instance().setLocators(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 20.0));
    }
    void TearDown() override
    {
        // The window goes first, while the scheme, the skin lookup and the services its views draw
        // and work with are still in place. From here on editor, ruler and scale dangle.
        scene.reset();
        // The lookup is global, so one installed by a single test would otherwise colour the
        // rulers of the tests after it.
        UScheme::setSkinColorLookup(nullptr);
        UScheme::resetSchemes();
        MModelServices::resetForTesting();
    }
    // Two lanes over 0 .. 60 s; the ruler shows 0.1 s a pixel in the format given.
    void open(int32_t format, double resolution = 0.1)
    {
        scene = std::make_unique<LaneEditorScene>(kWidth, kHeight, std::vector<int32_t>{100, 100}, 0, 60.0);
        editor = scene->editor();
        ruler = editor->getTimeScaleView();
        scale = editor->getTimeScale();
        scale->setDisplayFormat(format);
        // The scale takes its resolution in units of its own domain, so the seconds a pixel are
        // converted first. The domain is asked for after the format has been set, in case the
        // format changes it.
        scale->setResolution(TTime(gSecondsDomain, resolution).convertInto(scale->getScaleDomain()));
        editor->updateRange(true);
        // The editors' ruler is dark and without the cycle; these show it in the normal look.
        ruler->setOptions(PTimeScaleView::kShowLocators);
        run();
    }
    raster::PixelMap capture()
    {
        // Pending drawing has to reach the server before the window is captured, or the map would
        // show an older state.
        host.server().flush();
        return host.server().captureWindow(static_cast<ui::Window*>(scene->window()->getWindowRef()));
    }
    // The ruler's rows 0 .. rows - 1 over columns 0 .. width - 1 of a capture.
    raster::PixelMap rulerRows(const raster::PixelMap& shot, int32_t width, int32_t rows)
    {
        const auto* shown = static_cast<ui::Window*>(scene->window()->getWindowRef());
        // A capture covers the whole window with its frame, while localToWindow gives coordinates
        // within the content. The distance between the two corners moves each ruler pixel to its
        // place in the capture.
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        raster::PixelMap out(width, rows, 32);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < width; ++x) {
                UPoint at(x, y);
                ruler->localToWindow(at);
                out.setColor(x, y, shot.color(content.left - structure.left + at.x, content.top - structure.top + at.y));
            }
        return out;
    }
    // Asks the scale itself, so expected positions follow its rounding. At 0.1 s a pixel, 5 s
    // gives 50.
    int32_t pixelOf(double seconds)
    {
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
        return x;
    }
    // The ticks, band and handles as the ruler's rules place them, 16 pixels high: ticks
    // of level 1, 2, 3 run 4, 6 and 8 pixels down, the band covers rows 3 and 4, the
    // handles span the upper 8 rows. Handle boxes are left out (shown == false).
    raster::PixelMap paint(int32_t width, const std::vector<std::pair<int32_t, int32_t>>& ticks, int32_t xl, int32_t xr,
                           uint32_t band, std::vector<bool>& shown)
    {
        const uint32_t background = rgbOf(UScheme::getCurrentScheme()->getBrush(9).getColor());
        // Indexed by tick level, so levels must stay within 0 to 3.
        const int32_t tickColour[4] = {0, 8, 10, 0};
        raster::PixelMap map(width, 8, 32);
        shown.assign(size_t(width), true);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < width; ++x)
                map.setColor(x, y, raster::Rgb::fromPacked(background));
        // The band does not care about the order of the locators: 200 and 50 fill the same columns
        // as 50 and 200. The end is exclusive, so columns 50 to 199 are painted, and a locator
        // outside the map is clipped to its border.
        const int32_t lo = std::min(xl, xr), hi = std::max(xl, xr);
        for (int32_t x = std::max(lo, 0); x < std::min(hi, width); ++x)
            for (int32_t y : {3, 4})
                map.setColor(x, y, raster::Rgb::fromPacked(band));
        // Painted after the band, because a tick crosses it and stays visible on top. A level 1
        // tick covers rows 0 to 3, a level 3 tick rows 0 to 7. Ticks left of column 0, which
        // linearTicks can return, are dropped here.
        for (auto [x, level] : ticks)
            for (int32_t y = 0; y < (level + 1) * 2 && y < 8; ++y)
                if (x >= 0 && x < width)
                    map.setColor(x, y, raster::Rgb::fromPacked(UColor::getNamedRGB(tickColour[level])));
        // Unlike the band, the handles follow their own locators. With xl 200 and xr 50 the hidden
        // columns are 200 to 204 and 46 to 50, outside the band except for 50 and the columns just
        // right of it.
        for (int32_t x = xl; x <= xl + 4; ++x)
            if (x >= 0 && x < width)
                shown[size_t(x)] = false;
        for (int32_t x = xr - 4; x <= xr; ++x)
            if (x >= 0 && x < width)
                shown[size_t(x)] = false;
        // The position cursor's strip at pixel 0.
        shown[0] = shown[1] = false;
        return map;
    }
    // The linear ticks: from a major tick left of the area, one more than 5 pixels right
    // of the last drawn one.
    std::vector<std::pair<int32_t, int32_t>> linearTicks(int32_t width)
    {
        // The thinning depends on where it starts, since each accepted tick decides which of its
        // followers are too close. Starting at a major tick at or before pixel 0 makes the result
        // match a ruler that starts there too.
        std::vector<std::pair<int32_t, int32_t>> out;
        int32_t i = 0;
        TTime t;
        scale->pixelToTime(0, t);
        scale->timeToIndex(t, i);
        // Index 0 ends the walk back even when it is not a major tick, so it cannot run past the
        // beginning of the scale.
        while (i != 0 && scale->getIndexLevel(i) < 3)
            --i;
        // Lets the first tick through whatever its position. The 64 bits matter: last + 5 must not
        // overflow, and x may be negative.
        int64_t last = INT64_MIN;
        for (;; ++i) {
            int32_t x = 0, level = 0;
            scale->getGridPoint(i, x, level);
            if (x >= width)
                break;
            // After a tick at 100, those at 101 to 105 are skipped and one at 106 is drawn. A
            // skipped tick does not move last, so the distance is measured from the last drawn
            // one.
            if (x > last + 5) {
                out.emplace_back(x, level);
                last = x;
            }
        }
        return out;
    }
    // Compares the shown columns; those under the handles are checked apart.
    void expectRows(const raster::PixelMap& seen, const raster::PixelMap& expected, const std::vector<bool>& shown,
                    const char* name)
    {
        // Hidden columns take the expected colour and so can never differ. The comparison still
        // runs over a whole image of the same size, which keeps a failure readable as a picture.
        raster::PixelMap masked(seen.width(), seen.height(), 32);
        for (int32_t y = 0; y < seen.height(); ++y)
            for (int32_t x = 0; x < seen.width(); ++x)
                masked.setColor(x, y, shown[size_t(x)] ? seen.color(x, y) : expected.color(x, y));
        expectGolden(masked, expected, name);
    }
    void expectHandles(const raster::PixelMap& seen, int32_t xl, int32_t xr)
    {
        // Framed in 19 along the locator's own column, filled with 20 inside, pointing
        // inward: right of the left locator, left of the right one.
        EXPECT_EQ(seen.color(xl, 4).packed(), UColor::getNamedRGB(19));
        EXPECT_EQ(seen.color(xl + 1, 4).packed(), UColor::getNamedRGB(20));
        EXPECT_EQ(seen.color(xr, 4).packed(), UColor::getNamedRGB(19));
        EXPECT_EQ(seen.color(xr - 1, 4).packed(), UColor::getNamedRGB(20));
    }

    // The model services hold a plain pointer to this member. It stays valid because the fixture
    // outlives TearDown, where the services are reset.
    Deck deck;
    std::unique_ptr<LaneEditorScene> scene;
    // Borrowed from the scene and null until open() has run. A test that builds its own ruler must
    // not use them.
    PTimeEditController* editor = nullptr;
    PTimeScaleView* ruler = nullptr;
    PTimeScale* scale = nullptr;
};

TEST_F(RulerTest, SecondsTicksCycleBandAndHandlesAsSeen)
{
    // Installed before the window opens, so that the first drawing already uses the skin.
    UScheme::setSkinColorLookup(&skinColours);
    open(kDomainSeconds);
    // paint() has the tick lengths, band rows and handle height of a 16 pixel ruler built in, so
    // any other height would make the comparison meaningless.
    ASSERT_EQ(ruler->getHeight(), 16);
    constexpr int32_t width = 400;
    const int32_t xl = pixelOf(5.0), xr = pixelOf(20.0);
    ASSERT_EQ(xl, 50);
    ASSERT_EQ(xr, 200);
    const raster::PixelMap seen = rulerRows(capture(), width, 8);
    std::vector<bool> shown;
    const raster::PixelMap expected = paint(width, linearTicks(width), xl, xr, kCycleRGB, shown);
    expectRows(seen, expected, shown, "ruler-seconds");
    expectHandles(seen, xl, xr);

    // Locators in reverse order: the inverse band, each handle at its own locator.
    TGTransport::instance().setLocators(TTime(gSecondsDomain, 20.0), TTime(gSecondsDomain, 5.0));
    ruler->invalidateAll();
    run();
    const raster::PixelMap reversed = rulerRows(capture(), width, 8);
    // The locators are passed in their reversed order: the band covers the same columns as before,
    // but the colour and the hidden handle columns change.
    const raster::PixelMap inverse = paint(width, linearTicks(width), 200, 50, kInverseRGB, shown);
    expectRows(reversed, inverse, shown, "ruler-reversed");
    EXPECT_EQ(reversed.color(200, 4).packed(), UColor::getNamedRGB(19));
    EXPECT_EQ(reversed.color(201, 4).packed(), UColor::getNamedRGB(20)) << "the left handle points right";
    EXPECT_EQ(reversed.color(49, 4).packed(), UColor::getNamedRGB(20)) << "the right handle points left";

    // Detached from the transport the band is the local one.
    editor->setDetached(true);
    ruler->invalidateAll();
    run();
    // Column 125 is midway between the locators and clear of both handles. They are still reversed
    // here, so the local colour also shows that being detached takes precedence over the inverse
    // band.
    EXPECT_EQ(rulerRows(capture(), width, 8).color(125, 3).packed(), kLocalRGB);
}

TEST_F(RulerTest, TheEditorsDarkRulerHasItsOwnColours)
{
    open(kDomainSeconds);
    // Replaces the options set by open(), so the locators go away along with the normal look.
    ruler->setOptions(PTimeScaleView::kDarkLook);
    ruler->invalidateAll();
    run();
    const raster::PixelMap seen = rulerRows(capture(), 400, 8);
    const int32_t dark[4] = {0, 7, 4, 1};
    for (auto [x, level] : linearTicks(400)) {
        // The position cursor's strip covers columns 0 and 1, so a tick there cannot be read.
        if (x < 2)
            continue;
        SCOPED_TRACE(x);
        EXPECT_EQ(seen.color(x, 0).packed(), UColor::getNamedRGB(dark[level]));
        EXPECT_EQ(seen.color(x, (level + 1) * 2 - 1).packed(), UColor::getNamedRGB(dark[level]));
        // Below the tick, above the labels.
        if ((level + 1) * 2 < 5) {
            // Reached by short ticks alone: level 1 ends above row 4, which is tested, while level
            // 2 would need row 6, where a label may already be.
            EXPECT_EQ(seen.color(x, (level + 1) * 2).packed(), UColor::getNamedRGB(0));
        }
    }
    EXPECT_EQ(seen.color(125, 3).packed(), UColor::getNamedRGB(0)) << "no cycle band without option 1";
}

TEST_F(RulerTest, WithoutSkinColoursTheBandFallsBackToNamedColours)
{
    open(kDomainSeconds);
    const raster::PixelMap seen = rulerRows(capture(), 400, 8);
    // No lookup is installed in this test. Rows 3 and 4 carry the fallback colour and rows 2 and 5
    // do not, which pins the band to exactly two rows.
    EXPECT_EQ(seen.color(125, 3).packed(), UColor::getNamedRGB(17));
    EXPECT_EQ(seen.color(125, 4).packed(), UColor::getNamedRGB(17));
    EXPECT_NE(seen.color(125, 5).packed(), UColor::getNamedRGB(17));
    EXPECT_NE(seen.color(125, 2).packed(), UColor::getNamedRGB(17));
    editor->setDetached(true);
    ruler->invalidateAll();
    run();
    EXPECT_EQ(rulerRows(capture(), 400, 8).color(125, 3).packed(), UColor::getNamedRGB(24));
}

TEST_F(RulerTest, MusicalTicksAndLabels)
{
    // 120 beats a minute in 4/4: a bar of 2 s is 200 pixels at 0.01 s a pixel, wide
    // enough for every grid line (threshold 1).
    open(kDomainMusical, 0.01);
    constexpr int32_t width = 400;
    std::vector<std::pair<int32_t, int32_t>> ticks;
    const double step = scale->getGridStep();
    ASSERT_GT(step, 0.0);
    // Each grid point is taken from index 0 on, without the distance rule of linearTicks. The loop
    // ends because the positions grow until they pass the width.
    for (int32_t i = 0;; ++i) {
        int32_t x = 0, level = 0;
        scale->getGridPoint(i, x, level);
        if (x >= width)
            break;
        ticks.emplace_back(x, level);
    }
    // Two bars of four beats fit in 400 pixels, so fewer than eight ticks would mean that the
    // beats are missing and the picture proves little.
    ASSERT_GE(ticks.size(), 8u);
    std::vector<bool> shown;
    // At 0.01 s a pixel the locators lie at 500 and 2000, beyond the 400 columns, so neither band
    // nor handles show up in this map.
    const raster::PixelMap expected = paint(width, ticks, pixelOf(5.0), pixelOf(20.0), UColor::getNamedRGB(17), shown);
    const raster::PixelMap seen = rulerRows(capture(), width, 8);
    expectRows(seen, expected, shown, "ruler-musical");
    // Every bar start is labelled right of its tick, in the lower half.
    const raster::PixelMap all = rulerRows(capture(), width, 16);
    // A sample from the label rows between the two bar starts. Any pixel that differs from it
    // counts as ink.
    const uint32_t background = all.color(150, 12).packed();
    for (int32_t bar : {0, 200}) {
        bool ink = false;
        for (int32_t x = bar; x < bar + 8; ++x)
            for (int32_t y = 9; y < 16; ++y)
                ink = ink || all.color(x, y).packed() != background;
        EXPECT_TRUE(ink) << bar;
    }
}

TEST_F(RulerTest, SecondsLabelsLoseTrailingZerosByTheFormatsRules)
{
    const struct {
        const char* text;
        int32_t domain;
        bool optionSet;
        const char* shown;
    } cases[] = {
        {"0:00:02.000", kDomainSeconds, false, "0:00:02"}, {"0:00:02.100", kDomainSeconds, false, "0:00:02.100"},
        {"88000", 10, false, "88000"},                     {"00:00:02:00", 3, false, "00:00:02"},
        {"00:00:02:00", 3, true, "00:00:02:00"},           {"00:00:02:10", 3, false, "00:00:02:10"},
        {"000", kDomainSeconds, false, ""},
    };
    // shortenLabel edits the text in place. An all-zero fraction goes together with its separator,
    // but .100 stays whole instead of becoming .1. In domain 3 the last :00 goes unless the option
    // is set, 88000 in domain 10 keeps its zeros, and 000 in seconds ends up empty.
    for (const auto& c : cases) {
        CmStr text(c.text);
        PTimeScaleView::shortenLabel(text, c.domain, c.optionSet);
        EXPECT_STREQ(text.text(), c.shown) << c.text << " " << c.domain;
    }
}

TEST_F(RulerTest, AClickInTheTopStripStartsACycleAndDragsTheRightLocator)
{
    open(kDomainSeconds);
    // The cycle band off: the strip still sets both locators and drags the right one.
    ruler->setOptions(0);
    UPoint from(100, 1), to(300, 1);
    ruler->localToGlobal(from);
    ruler->localToGlobal(to);
    // raster::Point takes the vertical coordinate first, hence y before x here and in the tests
    // below.
    host.moveTo(raster::Point{int16_t(from.y), int16_t(from.x)});
    run();
    ruler->setOptions(PTimeScaleView::kShowLocators);
    // One pixel further on, so that the host sees a real move and the ruler works out its hover
    // state anew with the locators shown again.
    host.moveTo(raster::Point{int16_t(from.y), int16_t(from.x + 1)});
    run();
    EXPECT_EQ(ruler->getHoverState(), PTimeScaleView::kInTopStrip);
    host.drag(raster::Point{int16_t(from.y), int16_t(from.x)}, raster::Point{int16_t(to.y), int16_t(to.x)}, 5, 200)
        .release();
    run();
    // The press at column 100 sets the left locator to 10 s and the release at 300 leaves the
    // right one at 30 s. Nothing remains of the 5 s and 20 s from SetUp.
    EXPECT_DOUBLE_EQ(TGTransport::instance().getLeftLocator().convertInto(gSecondsDomain), 10.0);
    EXPECT_DOUBLE_EQ(TGTransport::instance().getRightLocator().convertInto(gSecondsDomain), 30.0);
    EXPECT_EQ(deck.locates, 0) << "no locating";
}

TEST_F(RulerTest, HoveringNearAHandleOrInTheTopStripSetsTheHoverBits)
{
    open(kDomainSeconds);
    const int32_t xl = pixelOf(5.0), xr = pixelOf(20.0);
    // Takes ruler coordinates and returns the state after the move has been handled. The checks
    // compare for equality, so a second bit set by mistake would fail too.
    auto hover = [&](int32_t x, int32_t y) {
        UPoint p(x, y);
        ruler->localToGlobal(p);
        host.moveTo(raster::Point{int16_t(p.y), int16_t(p.x)});
        run();
        return ruler->getHoverState();
    };
    // Near a handle the strip is y < 2, elsewhere y < 3; the handle areas are the upper
    // half's squares beside each locator, a pixel wider on both sides.
    EXPECT_EQ(hover(xl + 2, 5), PTimeScaleView::kNearLeftHandle);
    // With the locators at 50 and 200, column 49 still belongs to the left handle and 48 does not.
    // On the other side 200 belongs to the right handle and 201 does not.
    EXPECT_EQ(hover(xl - 1, 5), PTimeScaleView::kNearLeftHandle);
    EXPECT_EQ(hover(xl - 2, 5), 0u);
    EXPECT_EQ(hover(xr - 3, 6), PTimeScaleView::kNearRightHandle);
    EXPECT_EQ(hover(xr, 7), PTimeScaleView::kNearRightHandle);
    EXPECT_EQ(hover(xr + 1, 5), 0u);
    EXPECT_EQ(hover(xr, 8), 0u) << "below the upper half";
    // Row 2 decides between the two rules: beside a handle it belongs to the handle, at column 120
    // to the strip.
    EXPECT_EQ(hover(xl + 2, 2), PTimeScaleView::kNearLeftHandle);
    EXPECT_EQ(hover(xl + 2, 1), PTimeScaleView::kInTopStrip);
    EXPECT_EQ(hover(120, 2), PTimeScaleView::kInTopStrip);
    EXPECT_EQ(hover(120, 3), 0u);
    // Both locators at one place: the right one's.
    TGTransport::instance().setLocators(TTime(gSecondsDomain, 5.0), TTime(gSecondsDomain, 5.0));
    // Column 51 is right of both locators, where the right handle does not reach when they are
    // apart, as 201 showed above. It still counts as the right one's once they coincide.
    EXPECT_EQ(hover(xl + 1, 5), PTimeScaleView::kNearRightHandle);
}

TEST_F(RulerTest, WhileRecordingAPlainClickDoesNothingAndShiftZooms)
{
    open(kDomainSeconds);
    deck.recording = true;
    UPoint at(150, 12);
    ruler->localToGlobal(at);
    const raster::Point point{int16_t(at.y), int16_t(at.x)};
    host.click(point);
    run();
    EXPECT_EQ(deck.locates, 0);
    // The resolution is time per pixel, so a larger value means zoomed out.
    const double before = scale->getResolution();
    host.keyDown(ui::kKeyShift).press(point).moveBy(0, -40, 100).release().keyUp(ui::kKeyShift);
    run();
    EXPECT_GT(scale->getResolution(), before) << "dragging up out of the ruler zooms out";
    EXPECT_EQ(deck.locates, 0);
}

TEST_F(RulerTest, AClickLocatesAndADoubleClickStartsAndStopsTheTransport)
{
    open(kDomainSeconds);
    // Unsnapped, so the transport goes where the mouse was.
    editor->getSnapValue()->setValue(0);
    UPoint at(150, 12);
    ruler->localToGlobal(at);
    const raster::Point point{int16_t(at.y), int16_t(at.x)};
    host.click(point);
    run();
    EXPECT_EQ(deck.locates, 1);
    TTime clicked;
    // The expected time comes from the ruler's own conversion of the same column, so the check
    // does not depend on how the scale rounds. The tolerance covers the conversion between
    // domains.
    ruler->pixelToTime(150, clicked);
    EXPECT_NEAR(deck.located, clicked.convertInto(gSecondsDomain), 1e-9);
    EXPECT_FALSE(deck.running);
    host.doubleClick(point);
    run();
    EXPECT_TRUE(deck.running);
    // The pause keeps this pair of clicks from being joined to the one before. The second double
    // click then finds the deck running and stops it.
    host.hold(1000).doubleClick(point);
    run();
    EXPECT_FALSE(deck.running);
}

// Builds its window by hand instead of through open(), since the ruler must have no editor behind
// it. It then moves a cursor of its own in place of the transport.
TEST_F(RulerTest, WithoutAnEditorAClickMovesTheRulersOwnCursorWhenReleasedNearIt)
{
    auto* window = WindowTest::open<UDocWindow>(URect(40, 60, 440, 160), "ruler");
    auto* own = new PTimeScaleView(URect(0, 0, 400, 16), PTimeScaleView::kShowLocators);
    auto* ownScale = new PTimeScale();
    ownScale->setDisplayFormat(kDomainSeconds);
    ownScale->setEnd(TTime(gSecondsDomain, 60.0));
    ownScale->setResolution(0.1);
    own->setTimeScale(ownScale);
    // The ruler has the scale by now, so the test drops the reference it got from new.
    ownScale->release();
    own->setCursorVisible(true);
    window->addChild(own);
    run();
    auto global = [&](int32_t x, int32_t y) {
        UPoint p(x, y);
        own->localToGlobal(p);
        return raster::Point{int16_t(p.y), int16_t(p.x)};
    };
    host.click(global(120, 8));
    run();
    EXPECT_EQ(own->getCursorX(), 120);
    // Released more than 10 pixels below the ruler: the cursor stays.
    host.drag(global(200, 8), global(200, 40), 4, 200).release();
    run();
    EXPECT_EQ(own->getCursorX(), 120);
    // Within the 10 pixels: it moves, held within the width.
    host.drag(global(200, 8), global(405, 20), 4, 200).release();
    run();
    // The release at (405, 20) is 4 pixels below the 16 pixel ruler and thus near enough, and 405
    // is held to the width of 400. The earlier release at row 40 was 24 pixels below.
    EXPECT_EQ(own->getCursorX(), 400);
    // Taken out of the window before the test gives up its own reference, so the window is not
    // left with a child that is gone.
    window->removeChild(own);
    own->release();
}

TEST_F(RulerTest, TheFormatMenuListsTheDomainsAndAModifierSetsTheTransportsFormat)
{
    open(kDomainSeconds);
    // Without the linear modes the menu holds nothing but domains, so its length can be compared
    // with the list.
    scale->setFlags(PTimeScale::kOffersLinearMode, false);
    int32_t marked = -1;
    UMenu* menu = PTimeScaleView::createFormatMenu(ruler, marked);
    ASSERT_NE(menu, nullptr);
    TTimeDomainValue list;
    int32_t named = 0, seconds = -1;
    for (int32_t i = list.getMin(); i <= list.getMax(); ++i) {
        CmStr name;
        list.getStringForValue(i, name);
        // A domain without a name gets no entry. Menu positions and list indices can therefore
        // drift apart, which is why the tags carry the index.
        if (name.isEmpty())
            continue;
        // Several indices might share the seconds domain, and the first one is the one expected to
        // be marked.
        if (TTimeDomainValue::domainOfIndex(i).getId() == kDomainSeconds && seconds < 0)
            seconds = i;
        ++named;
    }
    EXPECT_EQ(menu->countItems(), named) << "only the domains without flag 0x1";
    ASSERT_GE(marked, 0);
    EXPECT_TRUE(menu->getItem(marked)->isChecked());
    EXPECT_EQ(menu->getItem(marked)->getTag(), PTimeScaleView::kFormatItemBase + seconds);
    menu->release();

    scale->setFlags(PTimeScale::kOffersLinearMode, true);
    menu = PTimeScaleView::createFormatMenu(ruler, marked);
    // The three additions are a separator and the two linear modes, placed after the domains, so
    // named is the position of the separator.
    ASSERT_EQ(menu->countItems(), named + 3);
    EXPECT_TRUE(menu->getItem(named)->isSeparator());
    EXPECT_EQ(menu->getItem(named + 1)->getTitle(), "Time Linear");
    EXPECT_TRUE(menu->getItem(named + 1)->isChecked());
    EXPECT_FALSE(menu->getItem(named + 2)->isChecked());
    menu->release();

    // A plain choice sets the scale's format; with a modifier the transport's format value
    // (tag 4027) takes the entry's index, and the scale waits for it.
    TTimeDomainValue format(gSecondsDomain);
    TGTransport::instance().setTimeFormatValue(&format);
    // The 3 is an index into the domain list and not a domain id. The value receives the index as
    // it is, while the scale below is compared through domainOfIndex.
    PTimeScaleView::chooseFormat(ruler, PTimeScaleView::kFormatItemBase + 3, UKeyCode::kOption);
    EXPECT_EQ(format.getValue(), 3);
    EXPECT_EQ(scale->getDisplayDomain().getId(), kDomainSeconds);
    // Format is a local object, so the transport must let go of it before the test ends.
    TGTransport::instance().setTimeFormatValue(nullptr);
    PTimeScaleView::chooseFormat(ruler, PTimeScaleView::kFormatItemBase + 3, 0);
    EXPECT_EQ(scale->getDisplayDomain().getId(), TTimeDomainValue::domainOfIndex(3).getId());
    scale->setDisplayFormat(kDomainMusical);
    scale->setMaps(scale->getDisplayDomain().getTempoMap(), scale->getDisplayDomain().getSignatureMap());
    PTimeScaleView::chooseFormat(ruler, PTimeScaleView::kBarsBeatsLinearTag, 0);
    EXPECT_TRUE(scale->isBarsBeatsLinear());
    PTimeScaleView::chooseFormat(ruler, PTimeScaleView::kTimeLinearTag, 0);
    // Chosen while the bars and beats mode was on, so this also covers changing from one linear
    // mode to the other.
    EXPECT_TRUE(scale->isTimeLinear());
}

TEST_F(RulerTest, AContextClickOpensTheFormatMenuWithTheShownFormatUnderTheMouse)
{
    open(kDomainSeconds);
    int32_t marked = -1;
    // This menu is never shown. It is built to learn which entry follows the marked one, and
    // released before the real menu opens.
    UMenu* menu = PTimeScaleView::createFormatMenu(ruler, marked);
    ASSERT_GE(marked, 0);
    ASSERT_LT(marked + 1, menu->countItems());
    // Taking the base off the tag gives the index in the domain list, which domainOfIndex
    // understands at the end.
    const int32_t next = menu->getItem(marked + 1)->getTag() - PTimeScaleView::kFormatItemBase;
    menu->release();
    UPoint p(150, 8);
    ruler->localToGlobal(p);
    // The entry below the marked one, a little more than one entry lower.
    host.press(raster::Point{int16_t(p.y), int16_t(p.x)}, 2)
        .moveTo(raster::Point{int16_t(p.y + ui::kMenuItemHeight + 2), int16_t(p.x + 10)}, 100)
        .hold(50)
        .release(2);
    run();
    EXPECT_EQ(scale->getDisplayDomain().getId(), TTimeDomainValue::domainOfIndex(next).getId());
}

TEST_F(RulerTest, TheFormatButtonOpensTheMenuEightyPixelsToItsLeft)
{
    open(kDomainSeconds);
    UView* box = ruler->getParent();
    // The button is not a child of the ruler but of the named box around it, so the search climbs
    // the parents. If no such box exists, the loop ends with null and the assertion stops the
    // test.
    while (box && box->getName().compare("TimeScale") != 0)
        box = box->getParent();
    ASSERT_NE(box, nullptr);
    std::vector<UView*> children;
    box->getChildren(children);
    // The button is expected to be the last child of the box. Checking its class here keeps a
    // changed order from sending the press to another view.
    ASSERT_TRUE(children.back()->isA("PTimeScaleMenu"));
    UView* button = children.back();
    int32_t marked = -1;
    UMenu* menu = PTimeScaleView::createFormatMenu(ruler, marked);
    const int32_t next = menu->getItem(marked + 1)->getTag() - PTimeScaleView::kFormatItemBase;
    menu->release();
    // Given in the button's own coordinates: 80 pixels left of it and level with its bottom edge,
    // where the menu's corner is expected. One entry height and two pixels further down must then
    // be the entry after the marked one.
    UPoint press(button->getWidth() / 2, button->getHeight() / 2), corner(-80, button->getHeight());
    button->localToGlobal(press);
    button->localToGlobal(corner);
    host.press(raster::Point{int16_t(press.y), int16_t(press.x)})
        .moveTo(raster::Point{int16_t(corner.y + ui::kMenuItemHeight + 2), int16_t(corner.x + 10)}, 100)
        .hold(50)
        .release();
    run();
    EXPECT_EQ(scale->getDisplayDomain().getId(), TTimeDomainValue::domainOfIndex(next).getId());
}

TEST_F(RulerTest, SizingToTheRangeMakesTheWholeRangeTheWidestZoom)
{
    open(kDomainSeconds);
    const int32_t visible = editor->getScrollView()->getClientRect().getWidth();
    ASSERT_GT(visible, 0);
    ruler->sizeToTimeRange();
    TTime start, end;
    scale->getStart(start);
    scale->getEnd(end);
    // The time each visible pixel has to cover for the range to fit: 60 s in 500 pixels would give
    // 0.12 s. The scale runs in seconds here, so the ratio can be compared with its resolution
    // directly.
    const double ratio = (end.convertInto(gSecondsDomain) - start.convertInto(gSecondsDomain)) / visible;
    EXPECT_DOUBLE_EQ(scale->getMaxResolution(), ratio);
    // Zoomed out past it, the scale comes back to the ratio.
    scale->setResolution(ratio * 2);
    ruler->sizeToTimeRange();
    EXPECT_DOUBLE_EQ(scale->getResolution(), ratio);
}

}} // namespace
} // namespace lumetra::testing
