// Ports, screens, offscreens, scrolling, rubber bands, sprites and the scheme's theme
// elements, drawn into a window's pixels in test-font mode and probed pixel by pixel.

#include <map>
#include <vector>

#include "platform/raster/Fonts.h"
#include "platform/raster/Graphics.h"
#include "platform/raster/Port.h"
#include "platform/raster/Theme.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UGlyphOutline.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/URubberBand.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UScreen.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Probes compare packed 24-bit colours, so white is 0xFFFFFF and a black pixel reads as 0.
constexpr uint32_t kWhiteRgb = 0xFFFFFF;
uint32_t named(int n) { return UColor::getNamedRGB(n); }

// A shown window over its own pixels; remembers what it was asked to update.
class PixelWindow : public UWindow {
public:
    // The port is attached in the body because `world` is a member: it does not exist yet while
    // the UWindow base is being built. Clearing the bytes to 0xFF makes the pixels white, the
    // background that ink() assumes by default.
    explicit PixelWindow(int width = 200, int height = 120)
        : UWindow(URect(0, 0, width, height), "pixels"), world(width, height, 32)
    {
        world.pixelMap().clear(0xFF);
        setPort(&world.port());
    }
    // Visibility comes from the window's own flag, and isInWindow() is a plain true, so the tests
    // can draw without putting the window on a desktop.
    bool isShown() const override { return flags_ & kVisible; }
    bool isInWindow() const override { return true; }
    // Stands in for a repaint. The area is logged first, in call order, so a test can compare the
    // list of strips; the paint then goes through a fresh port, so whatever clip is in force
    // decides which pixels change.
    bool update(const URect& area) override
    {
        updates.push_back(area);
        // Paints what it was asked to, so a test sees the clip it had.
        UDrawPort port(this);
        port.setBrushColor(paint);
        port.fillRect(area);
        return true;
    }

    uint32_t at(int x, int y) const { return world.pixelMap().color(x, y).packed(); }
    // Paints behind the devices' back, so their cache forgets what the port holds.
    void fill(uint32_t rgb)
    {
        world.port().setForeColor(raster::Rgb::fromPacked(rgb));
        world.port().paintRect(world.pixelMap().bounds());
        getStateCache()->clear();
    }
    // The bounding box of all pixels that differ from the background, with right and bottom
    // exclusive: one pixel at (20, 30) gives (20, 30, 21, 31). Gaps and holes inside the box do
    // not show, so tests that care about them probe with at(). A window with no differing pixel
    // gives a default URect.
    URect ink(uint32_t background = kWhiteRgb) const
    {
        // Starts inside out, so the first differing pixel replaces all four edges. This holds
        // while the windows stay smaller than 10000 pixels a side.
        URect r(10000, 10000, -1, -1);
        bool any = false;
        for (int y = 0; y < world.pixelMap().height(); ++y)
            for (int x = 0; x < world.pixelMap().width(); ++x)
                if (at(x, y) != background) {
                    any = true;
                    r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
                }
        return any ? r : URect();
    }

    raster::GWorld world;
    std::vector<URect> updates;
    // The colour update() paints with. It differs from the white and green the tests fill with, so
    // a repainted strip can be told from moved or untouched pixels.
    int32_t paint = UColor::kRed;
};

// A view whose bounds start where it is told.
class ShiftedView : public UView {
public:
    explicit ShiftedView(const URect& frame) : UView(frame, "shifted") {}
    // Moves the origin of the bounds and keeps the frame and the size, which gives a view whose
    // content coordinates differ from its place in the parent.
    void shiftBounds(const UPoint& origin) { bounds_ = URect(origin, frame_.getWidth(), frame_.getHeight()); }
};

// Test-font mode is global, so it is switched on for the length of a test and off again after it;
// the exact glyph boxes and title widths below depend on it.
class DrawDevices : public ::testing::Test {
protected:
    void SetUp() override { raster::setTestFontMode(true); }
    void TearDown() override
    {
        // The back buffer outlives the test that built it. OnlyOneViewOffscreenMayFocus expects to
        // start without one, so it is dropped after each test.
        UOffscreen::disposeBackBuffer();
        raster::setTestFontMode(false);
    }
};

TEST_F(DrawDevices, APortMapsAViewOntoItsWindow)
{
    PixelWindow window;
    auto* view = new UView(URect(100, 50, 160, 100), "child");
    window.addChild(view);
    {
        UDrawPort port(view);
        port.setBrushColor(UColor::kBlack);
        port.fillRect(URect(0, 0, 10, 10));
    }
    EXPECT_EQ(window.ink(), URect(100, 50, 110, 60));
    {
        // A clip beyond the view stays within what can be seen of it.
        UDrawPort port(view);
        // The request is larger than the view on all sides. What reaches the pixels is its
        // intersection with the view's 60 × 50 area, which lies at (100, 50) in the window.
        port.setClipRect(URect(-50, -50, 500, 500));
        port.setBrushColor(UColor::kBlack);
        port.fillRect(URect(-50, -50, 500, 500));
    }
    EXPECT_EQ(window.ink(), URect(100, 50, 160, 100));
    // Closing restored the screen's clip as it was when the port opened.
    UPoint offset;
    // getDrawDevice hands out a reference that the caller gives back with release(). The clip read
    // here is the wide-open one, showing that neither port above left its own behind.
    UDrawDevice* screen = window.getDrawDevice(offset);
    URect clip;
    screen->getClipRect(clip);
    EXPECT_EQ(clip, URect(-30000, -30000, 30000, 30000));
    EXPECT_TRUE(dynamic_cast<UScreen*>(screen));
    screen->release();
}

TEST_F(DrawDevices, FocusSwitchesToFrameCoordinatesOnce)
{
    PixelWindow window;
    auto* view = new ShiftedView(URect(20, 30, 80, 90));
    window.addChild(view);
    // The origin is the frame's corner plus the bounds' origin: (20, 30) + (0, 200) = (20, 230).
    view->shiftBounds(UPoint(0, 200));
    UDrawPort port(view);
    EXPECT_EQ(port.getOrigin(), UPoint(20, 230));
    // focus() takes the bounds' shift out of the origin. The second call must change nothing;
    // subtracting the shift again would give (20, -170).
    port.focus();
    port.focus();
    EXPECT_EQ(port.getOrigin(), UPoint(20, 30));
    port.setBrushColor(UColor::kBlack);
    port.fillRect(URect(0, 0, 1, 1));
    EXPECT_EQ(window.ink(), URect(20, 30, 21, 31));
    // Puts the shift back after focus(). Like focus(), it can be repeated without adding the shift
    // twice.
    port.updateOrigin();
    EXPECT_EQ(port.getOrigin(), UPoint(20, 230));
    port.updateOrigin();
    EXPECT_EQ(port.getOrigin(), UPoint(20, 230));
}

TEST_F(DrawDevices, ScaledPortsScaleFontsButNotInsets)
{
    PixelWindow window;
    auto* view = new UView(URect(0, 0, 100, 100), "child");
    window.addChild(view);
    UDrawPort port(view);
    port.scale(UPoint(2, 2));
    UPoint scale;
    port.getScale(scale);
    EXPECT_EQ(scale, UPoint(2, 2));
    // The port stores the font already scaled: 12 × 2 = 24, and getFont() returns that size, not
    // the one passed in.
    port.setFont(UFont(0, 12));
    EXPECT_EQ(port.getFont().size, 24);
    port.setBrushColor(UColor::kBlack);
    port.fillRect(URect(5, 5, 10, 10));
    EXPECT_EQ(window.ink(), URect(10, 10, 20, 20));
    // The port is still open here. fill() clears the state cache, so the port's next drawing sets
    // its colours anew instead of relying on what it pushed before.
    window.fill(kWhiteRgb);
    // Left-aligned at bottom with inset 4: the rect doubles, the inset does not.
    port.setFont(UFont(0, 6));
    // The rect becomes (20, 20, 80, 60). With the inset left at 4 the text starts at x = 24, not
    // 28, and ends at the bottom, y = 60. The 6-point font is drawn at 12, where the test font's
    // "a" is 5 wide and 9 high.
    port.drawTextInRect("a", URect(10, 10, 40, 30), 0x21, 4);
    EXPECT_EQ(window.ink(), URect(24, 60 - 9, 24 + 5, 60));
    // The clip comes back in port coordinates.
    port.setClipRect(URect(10, 10, 20, 20));
    URect clip;
    port.getClipRect(clip);
    EXPECT_EQ(clip, URect(10, 10, 20, 20));
}

TEST_F(DrawDevices, APortHandsGlyphsOnMappedOrFlattenedWhenStretched)
{
    // Two 10 × 10 squares running the same way, overlapping from 5 to 10, the first with a
    // hole from 1 to 4 running the other way.
    UGlyphOutline squares;
    // Both squares wind the same way, so the two fill rules disagree on the overlap: a winding
    // fill counts 2 and inks it, even-odd counts two crossings and leaves it open. The hole is
    // open under both rules.
    for (float left : {0.0f, 5.0f}) {
        squares.moveTo(left, 0);
        squares.lineTo(left + 10, 0);
        squares.lineTo(left + 10, 10);
        squares.lineTo(left, 10);
        squares.close();
    }
    squares.moveTo(1, 1);
    squares.lineTo(1, 4);
    squares.lineTo(4, 4);
    squares.lineTo(4, 1);
    squares.close();
    // Expected places are (outline + 5) × scale + (100, 50). The outline spans 0 to 15 across, so
    // at scale 2 it runs from 110 to 140; down, 0 to 10 gives 60 to 80 at scale 2 and 55 to 65 at
    // scale 1.
    struct Case {
        UPoint scale;
        URect ink;
        UPoint hole, overlap;
        bool overlapInked;
    } cases[] = {
        // The device's own fill: the overlap stays filled.
        {UPoint(2, 2), URect(110, 60, 140, 80), UPoint(115, 65), UPoint(125, 70), true},
        // Stretched: the flattened polygon, filled even-odd.
        {UPoint(2, 1), URect(110, 55, 140, 65), UPoint(115, 57), UPoint(125, 60), false},
    };
    // The ink box is the same for both fill rules, so the two probes inside it are what tell them
    // apart.
    for (const Case& c : cases) {
        PixelWindow window;
        auto* view = new UView(URect(100, 50, 160, 100), "child");
        window.addChild(view);
        {
            UDrawPort port(view);
            port.scale(c.scale);
            port.setBrushColor(UColor::kBlack);
            port.fillGlyphPath(squares, UPoint(5, 5), 1.0f);
        }
        EXPECT_EQ(window.ink(), c.ink) << c.scale.x << "x" << c.scale.y;
        EXPECT_EQ(window.at(c.hole.x, c.hole.y), kWhiteRgb) << "the hole stays open";
        EXPECT_EQ(window.at(c.overlap.x, c.overlap.y) != kWhiteRgb, c.overlapInked) << c.scale.x << "x" << c.scale.y;
    }
}

TEST_F(DrawDevices, ErasingPaintsTheWindowsBrush)
{
    PixelWindow window;
    window.setBackgroundBrush(UBrush(UColor::kBlue));
    UDrawPort port(&window);
    // Red is set first to show that eraseRect ignores the port's brush. It also leaves the
    // window's brush selected, so code that fills after an erase must set its colour again.
    port.setBrushColor(UColor::kRed);
    port.eraseRect(URect(0, 0, 4, 4));
    EXPECT_EQ(window.at(1, 1), named(UColor::kBlue));
    EXPECT_EQ(port.getBrush().color, UColor(UColor::kBlue));
}

TEST_F(DrawDevices, AScreenTakesItsLimitsFromTheClip)
{
    // The window is 260 high, taller than both the clip and the coordinate limit, so a line that
    // stops at the limit still ends inside the pixels.
    PixelWindow window(20, 260);
    UScreen screen(&window);
    screen.setClipRect(URect(0, 0, 200, 200));
    // The limits reach a little past the clip: 5 below 0 and 10 beyond 200.
    EXPECT_EQ(screen.getMinCoordinate(), -5);
    EXPECT_EQ(screen.getMaxCoordinate(), 210);
    screen.moveTo(UPoint(5, 5));
    screen.lineTo(UPoint(5, 100000));
    // The pen keeps the point that was asked for; the limit applies to what is sent to the
    // platform.
    EXPECT_EQ(screen.getPenPosition(), UPoint(5, 100000));
    EXPECT_EQ(window.ink(), URect(5, 5, 6, 200));
    // Past the clip the platform gets no more than the limit: opening the clip shows
    // where the line ended.
    window.fill(kWhiteRgb);
    // Going to another clip and back with an empty cache makes the screen work through the 200 ×
    // 200 clip afresh, so its limits are again -5 and 210 before the port's clip is opened.
    screen.setClipRect(URect(0, 0, 20, 260));
    screen.getStateCache()->clear();
    screen.setClipRect(URect(0, 0, 200, 200));
    screen.applyClip();
    window.world.port().setClip(window.world.pixelMap().bounds());
    // The cache must go on claiming the narrow clip. Otherwise the next drawing could set it on
    // the port again and hide the end of the line.
    screen.getStateCache()->clip = URect(0, 0, 200, 200);
    screen.moveTo(UPoint(5, 5));
    screen.lineTo(UPoint(5, 100000));
    // The line ends at the limit, 210, and that pixel is inked, so the exclusive bottom is 211.
    EXPECT_EQ(window.ink(), URect(5, 5, 6, 211));
    EXPECT_EQ(window.getRecordedDevice(), &screen);
}

TEST_F(DrawDevices, WindowsThatGoOutOfOrderLeaveNoPortCurrent)
{
    // Both windows are on the heap because the test is about the order they go in, which scoped
    // objects would fix as last in, first out.
    auto* first = new PixelWindow;
    auto* second = new PixelWindow;
    UPoint offset;
    first->getDrawDevice(offset)->release();
    second->getDrawDevice(offset)->release();
    // Giving back a device does not switch the port away: the second window's port stays current
    // after its release().
    EXPECT_EQ(UPhysicalDrawDevice::portSwitch().port(), &second->world.port());
    // The first window's screen saved no port; the second's saved the first's, which must
    // not come back when the second goes last.
    first->release();
    EXPECT_EQ(UPhysicalDrawDevice::portSwitch().port(), nullptr);
    second->release();
    EXPECT_EQ(UPhysicalDrawDevice::portSwitch().port(), nullptr);
}

TEST_F(DrawDevices, WithoutATargetRectAPortDrawsOnTheWindow)
{
    PixelWindow window;
    auto* view = new UView(URect(40, 20, 140, 100), "child");
    window.addChild(view);
    ASSERT_TRUE(UOffscreen::buildBackBuffer(200, 120));
    auto* target = new UOffscreen(view, URect(10, 10, 30, 30));
    // An offscreen for a view reports its rect in window coordinates: (10, 10) in the view plus
    // the view's (40, 20) is (50, 30).
    EXPECT_EQ(target->getRect(), URect(50, 30, 70, 50));
    {
        // The port takes over the offscreen. Without a target rect it lets go of it straight away
        // and draws on the window, narrowed to the offscreen's area, so `target` must not be used
        // after this line.
        UDrawPort port(view, target, nullptr, 0);
        // The offscreen went at once.
        EXPECT_EQ(UOffscreen::getLiveViewOffscreenCount(), 0);
        EXPECT_FALSE(port.drawsIntoTarget());
        port.setBrushColor(UColor::kBlack);
        port.fillRect(URect(0, 0, 100, 80));
        EXPECT_EQ(window.ink(), URect(50, 30, 70, 50));
    }
    // The screen is not left narrowed to the target.
    window.fill(kWhiteRgb);
    UDrawPort later(view);
    later.setBrushColor(UColor::kBlack);
    later.fillRect(URect(0, 0, 100, 80));
    EXPECT_EQ(window.ink(), URect(40, 20, 140, 100));
}

TEST_F(DrawDevices, ATargetPortCopiesTheBackBufferWhenItCloses)
{
    PixelWindow window;
    auto* view = new UView(URect(40, 20, 140, 100), "child");
    window.addChild(view);
    ASSERT_TRUE(UOffscreen::buildBackBuffer(200, 120));
    // Both modes turn a white window black inside the area on the first copy. The second copy,
    // made for xor alone, is what separates them.
    for (const int16_t mode : {int16_t(0), UDrawPort::kXorCopy}) {
        window.fill(kWhiteRgb);
        const URect area(10, 10, 30, 30);
        {
            UDrawPort port(view, new UOffscreen(view, area), &area, mode);
            ASSERT_TRUE(port.drawsIntoTarget());
            // Offscreens draw in window coordinates.
            EXPECT_EQ(port.getOrigin(), UPoint(40, 20));
            port.setBrushColor(UColor::kBlack);
            port.fillRect(URect(0, 0, 100, 80));
            // Nothing reaches the window while the port is open; the copy is made when the port
            // goes at the end of this scope.
            EXPECT_TRUE(window.ink().isEmpty());
        }
        EXPECT_EQ(UOffscreen::getLiveViewOffscreenCount(), 0);
        EXPECT_EQ(window.ink(), URect(50, 30, 70, 50)) << mode;
        // This port draws nothing. The back buffer still holds the black from the port before, and
        // closing copies it once more.
        if (mode == UDrawPort::kXorCopy) {
            // Xor of black over black gives white again.
            UDrawPort port(view, new UOffscreen(view, area), &area, mode);
        }
    }
    EXPECT_TRUE(window.ink().isEmpty());
}

TEST_F(DrawDevices, OnlyOneViewOffscreenMayFocus)
{
    PixelWindow window;
    auto* view = new UView(URect(0, 0, 100, 100), "child");
    window.addChild(view);
    auto* first = new UOffscreen(view, URect(0, 0, 10, 10));
    EXPECT_FALSE(first->focus()); // no back buffer yet
    ASSERT_TRUE(UOffscreen::buildBackBuffer(200, 120));
    auto* second = new UOffscreen(view, URect(0, 0, 10, 10));
    // Two live view offscreens would share the one back buffer, so while both exist neither may
    // focus, not even the one made first. Releasing one frees the other to do so.
    EXPECT_FALSE(first->focus());
    EXPECT_FALSE(second->focus());
    second->release();
    EXPECT_TRUE(first->focus());
    // Focusing again while already focused succeeds too.
    EXPECT_TRUE(first->focus());
    // Focusing records the offscreen as the view's device, and its release must clear that record,
    // or the view would keep a pointer to a freed object.
    EXPECT_EQ(view->getRecordedDevice(), first);
    EXPECT_FALSE(first->copyToPort(nullptr, nullptr, 0));
    first->release();
    EXPECT_EQ(view->getRecordedDevice(), nullptr);
}

TEST_F(DrawDevices, ScrollingRepaintsTwoStripsAndTheCornerOnce)
{
    struct Case {
        UPoint delta;
        std::vector<URect> strips;
    };
    // The strips are compared in order: the full-width one first, then the side one cut short so
    // the corner is not painted twice. For (10, 5) the top strip is 0 to 5 and the left one starts
    // at y = 5. A zero delta on one axis gives no strip for it.
    const Case cases[] = {
        {UPoint(10, 5), {URect(0, 0, 100, 5), URect(0, 5, 10, 100)}},
        {UPoint(-10, -5), {URect(0, 95, 100, 100), URect(90, 0, 100, 95)}},
        {UPoint(0, 7), {URect(0, 0, 100, 7)}},
        {UPoint(-3, 0), {URect(97, 0, 100, 100)}},
    };
    for (const Case& c : cases) {
        PixelWindow window;
        window.fill(named(UColor::kGreen));
        window.world.port().setForeColor(raster::kBlack);
        // A single black marker inside the scrolled rect; for (10, 5) it must turn up at (60, 55).
        // The probe at (150, 50) lies outside the rect and must stay green.
        window.world.port().paintRect(raster::rect(50, 50, 51, 51));
        UPoint offset;
        UDrawDevice* screen = window.getDrawDevice(offset);
        screen->scrollRect(URect(0, 0, 100, 100), c.delta);
        screen->release();
        EXPECT_EQ(window.updates, c.strips) << c.delta.x << "," << c.delta.y;
        EXPECT_EQ(window.at(50 + c.delta.x, 50 + c.delta.y), 0u);
        EXPECT_EQ(window.at(150, 50), named(UColor::kGreen));
        for (const URect& s : c.strips)
            EXPECT_EQ(window.at(s.left, s.top), named(UColor::kRed));
    }
}

TEST_F(DrawDevices, ScrollingAPartlyHiddenRectRepaintsWhatItUncovered)
{
    PixelWindow window;
    // The right half of the port is covered by another window.
    window.world.port().setVisibleRegion(raster::Region(raster::rect(0, 0, 60, 120)));
    UPoint offset;
    UDrawDevice* screen = window.getDrawDevice(offset);
    // Only x from 0 to 60 is visible. After the move, 10 to 60 is filled from 0 to 50, all of it
    // visible, so just the strip from 0 to 10 needs painting and the covered part asks for
    // nothing.
    screen->scrollRect(URect(0, 0, 100, 100), UPoint(10, 0));
    screen->release();
    ASSERT_EQ(window.updates.size(), 1u);
    EXPECT_EQ(window.updates[0], URect(0, 0, 10, 100));
}

TEST_F(DrawDevices, ScrollingWithoutAWindowMovesThePixels)
{
    auto* bitmap = new UBitmap(UPoint(20, 20));
    bitmap->fillColor(UColor(UColor::kWhite));
    bitmap->getPixels()->setColor(5, 5, raster::kBlack);
    {
        // The device goes before the bitmap is read and released.
        UOffscreen device(bitmap);
        device.scrollRect(URect(0, 0, 20, 20), UPoint(3, 4));
    }
    EXPECT_EQ(bitmap->getPixels()->color(8, 9).packed(), 0u);
    // After the move (5, 5) holds what was at (2, 1), which is white.
    EXPECT_EQ(bitmap->getPixels()->color(5, 5).packed(), kWhiteRgb);
    bitmap->release();
}

TEST_F(DrawDevices, RubberBandEdgesStopOrSwap)
{
    PixelWindow window;
    struct Case {
        int16_t flags;
        URect start;
        UPoint from;
        UPoint to;
        URect end;
        int16_t flagsAfter;
    };
    const int16_t swap = URubberBand::kSwapEdges;
    // In the first two cases the left edge is dragged from 10 to 70, past the right edge at 50.
    // With swapping, 50 becomes the left edge and the drag goes on as a right-edge drag; without
    // it the edge stops at 50 and the width is zero. The third does the same upwards, and a line
    // just moves its end point.
    const Case cases[] = {
        {int16_t(URubberBand::kLeft | swap), URect(10, 10, 50, 40), UPoint(10, 20), UPoint(70, 20),
         URect(50, 10, 70, 40), int16_t(URubberBand::kRight | swap)},
        {URubberBand::kLeft, URect(10, 10, 50, 40), UPoint(10, 20), UPoint(70, 20), URect(50, 10, 50, 40),
         URubberBand::kLeft},
        {int16_t(URubberBand::kBottom | swap), URect(10, 10, 50, 40), UPoint(20, 40), UPoint(20, 2),
         URect(10, 2, 50, 10), int16_t(URubberBand::kTop | swap)},
        {URubberBand::kLine, URect(10, 10, 10, 10), UPoint(10, 10), UPoint(30, 25), URect(10, 10, 30, 25),
         URubberBand::kLine},
    };
    for (const Case& c : cases) {
        URubberBand band(&window, c.start, c.from, c.flags);
        band.trackTo(c.to);
        URect r;
        band.getRect(r);
        EXPECT_EQ(r, c.end) << c.flags;
        EXPECT_EQ(band.getFlags(), c.flagsAfter) << c.flags;
        EXPECT_TRUE(band.isShown());
        // Erasing must bring the white back completely, which also lets all the cases share one
        // window.
        band.erase();
        EXPECT_TRUE(window.ink().isEmpty()) << c.flags;
    }
    // A dragged right edge continues the swapped drag.
    URubberBand band(&window, URect(10, 10, 50, 40), UPoint(10, 20), int16_t(URubberBand::kLeft | swap));
    band.trackTo(UPoint(70, 20));
    band.trackTo(UPoint(90, 20));
    URect r;
    band.getRect(r);
    EXPECT_EQ(r, URect(50, 10, 90, 40));
    // The band is an outline: its corner pixels are inked, the last one a pixel inside the
    // exclusive right and bottom, and the middle stays white.
    EXPECT_EQ(window.at(50, 10), 0u);
    EXPECT_EQ(window.at(89, 39), 0u);
    EXPECT_EQ(window.at(60, 20), kWhiteRgb);
    band.erase();
}

TEST_F(DrawDevices, AMovingBandStaysInsideItsLimits)
{
    PixelWindow window;
    URubberBand band(&window, URect(0, 10, 20, 30), UPoint(0, 10), URubberBand::kMove);
    band.setLimits(URect(0, 0, 100, 100));
    // Following the pointer would put the 20-wide rect at 95 to 115. The limit pushes it back to
    // 80 to 100 with its size kept, instead of cutting it off.
    band.trackTo(UPoint(95, 10));
    URect r;
    band.getRect(r);
    EXPECT_EQ(r, URect(80, 10, 100, 30));
    band.trackTo(UPoint(-40, 200));
    band.getRect(r);
    EXPECT_EQ(r, URect(0, 80, 20, 100));
    band.erase();
}

// Counts the attributes the state cache reports as pushed to the port, which shows drawing
// activity that leaves the pixels looking the same.
class PushCounter : public UPortStateObserver {
public:
    int pushes = 0;
    void pushed(UPortAttribute) override { ++pushes; }
};

TEST_F(DrawDevices, TrackingTheSamePointTwiceDoesNotRedraw)
{
    PixelWindow window;
    PushCounter counter;
    window.getStateCache()->observer = &counter;
    URubberBand band(&window, URect(10, 10, 50, 40), UPoint(50, 40), URubberBand::kRight | URubberBand::kBottom);
    band.trackTo(UPoint(60, 50));
    const URect drawn = window.ink();
    EXPECT_EQ(drawn, URect(10, 10, 60, 50));
    const int before = counter.pushes;
    band.trackTo(UPoint(60, 50));
    // Erasing the band and drawing it again would leave the same ink, so the push count is checked
    // as well as the pixels.
    EXPECT_EQ(counter.pushes, before);
    EXPECT_EQ(window.ink(), drawn);
    band.erase();
    EXPECT_TRUE(window.ink().isEmpty());
    // The counter is declared after the window and so is destroyed first; the cache must not keep
    // pointing at it.
    window.getStateCache()->observer = nullptr;
}

// The sprite's drawing callback. It reads the rect from the sprite, so the same function paints it
// wherever it has moved.
void paintSprite(UDrawPort& port, USprite& sprite)
{
    port.setBrushColor(UColor::kRed);
    port.fillRect(sprite.getRect());
}

// Stripes a test can tell apart at every column.
void stripe(PixelWindow& window)
{
    // Red carries x and green carries y, so a pixel restored from the wrong place shows up. Both
    // fit a byte without wrapping in a 200 × 120 window. The pixels are written directly, so the
    // port's state is not touched.
    for (int x = 0; x < window.world.pixelMap().width(); ++x)
        for (int y = 0; y < window.world.pixelMap().height(); ++y)
            window.world.pixelMap().setColor(x, y, raster::Rgb::from8(uint8_t(x), uint8_t(y), 7));
}

TEST_F(DrawDevices, SpritesRestoreWhatTheyCovered)
{
    for (const int32_t flags : {0, int32_t(USprite::kFlickerFree)}) {
        // The first two moves overlap the old 10 × 10 place and the third clears it, so both a
        // partial and a full restore are checked, with and without the flicker-free flag.
        for (const UPoint& delta : {UPoint(5, 3), UPoint(-4, 6), UPoint(30, 0)}) {
            PixelWindow window;
            stripe(window);
            PixelWindow original;
            stripe(original);
            UDrawPort port(&window);
            // The sprite's reference point is (20, 20), the corner of its rect, so moveTo shifts
            // the rect by exactly delta.
            USprite sprite(URect(20, 20, 30, 30), flags, &paintSprite, UPoint(20, 20), 0);
            sprite.show(port, URect(0, 0, 200, 120));
            EXPECT_EQ(window.at(25, 25), named(UColor::kRed));
            sprite.moveTo(port, UPoint(20 + delta.x, 20 + delta.y));
            EXPECT_EQ(sprite.getRect(), URect(20 + delta.x, 20 + delta.y, 30 + delta.x, 30 + delta.y));
            // The sprite is where it moved, and the rest shows the stripes again.
            for (int y = 10; y < 50; ++y)
                for (int x = 10; x < 70; ++x) {
                    const bool covered = sprite.getRect().pointInside(UPoint(x, y));
                    ASSERT_EQ(window.at(x, y), covered ? named(UColor::kRed) : original.at(x, y))
                        << flags << " " << delta.x << "," << delta.y << " at " << x << "," << y;
                }
            sprite.hide(port);
            for (int y = 10; y < 50; ++y)
                for (int x = 10; x < 70; ++x)
                    ASSERT_EQ(window.at(x, y), original.at(x, y)) << flags << " at " << x << "," << y;
        }
    }
}

TEST_F(DrawDevices, GroupBoxTitlesSitOnTheTopEdge)
{
    UFont::setLanguageForTests("us");
    auto* scheme = new UScheme;
    resetScheme(scheme);
    UScheme::setSchemes(scheme, scheme, nullptr);
    for (const bool themedDialog : {false, true}) {
        PixelWindow window;
        // This style bit makes the title's background come from the theme's dialog brush; without
        // it the scheme's own dialog colour is used.
        window.setStyle(themedDialog ? 0x40000 : 0);
        UDrawPort port(&window);
        scheme->drawElement(&port, URect(10, 10, 110, 80), 2, "Ab");
        // Title rect: (0, 0, 12 + margin, 12 + 4) moved to (10 + 8, 10); the box's top moves
        // down by 8.
        const uint32_t cleared = themedDialog ? raster::themeBrushColor(raster::ThemeBrush::DialogBackgroundActive).packed()
                                              : scheme->getColor(SchemeElement::kDialogBack).getRGB();
        // The title rect is 20 wide and 16 high, covering 18 to 38 and 10 to 26, so these two
        // probes are its first and last pixels. The box's top line, at y = 18, picks up again
        // right after it at x = 38.
        EXPECT_EQ(window.at(18, 10), cleared);
        EXPECT_EQ(window.at(37, 25), cleared);
        EXPECT_EQ(window.at(38, 18), raster::kThemeShadow.packed());
        EXPECT_EQ(window.at(10, 40), raster::kThemeShadow.packed());
        EXPECT_EQ(window.at(11, 19), raster::kThemeLight.packed());
        EXPECT_EQ(window.at(50, 17), kWhiteRgb);
        // The title, centred with an inset of margin / 2.
        EXPECT_EQ(window.at(22, 10 + 2 + 9 - 1), 0u);
    }
    // The global schemes are reset before the test gives up its own reference, so later tests do
    // not draw with this one.
    UScheme::resetSchemes();
    scheme->release();
    UFont::setLanguageForTests(nullptr);
}

TEST_F(DrawDevices, ThemeElementsNeedADrawPort)
{
    auto* scheme = new UScheme;
    resetScheme(scheme);
    PixelWindow window;
    UScreen screen(&window);
    // A bare UScreen is a draw device but not a port, and the call leaves the window untouched.
    scheme->drawBevelUp(&screen, URect(10, 10, 40, 30));
    EXPECT_TRUE(window.ink().isEmpty());
    {
        UDrawPort port(&window);
        scheme->drawBevelButton(&port, URect(10, 10, 40, 30));
        scheme->drawElement(&port, URect(50, 10, 80, 30), 11, nullptr);
        scheme->drawElement(&port, URect(90, 10, 120, 30), 13, nullptr);
        // An element number the scheme does not know still returns true and draws nothing, as the
        // white pixel at (2, 2) confirms.
        EXPECT_TRUE(scheme->drawElement(&port, URect(0, 0, 5, 5), 99, nullptr));
    }
    EXPECT_EQ(window.at(10, 10), raster::kThemeFrame.packed());
    EXPECT_EQ(window.at(20, 20), raster::kThemeFace.packed());
    // A front tab north: its bottom row left open one pixel up; south: turned over.
    EXPECT_EQ(window.at(50, 20), raster::kThemeShadow.packed());
    EXPECT_EQ(window.at(51, 10), raster::kThemeShadow.packed());
    // Row 29 is the last row of the south tab, the mirror image of the north tab's top row at y =
    // 10.
    EXPECT_EQ(window.at(91, 29), raster::kThemeShadow.packed());
    EXPECT_EQ(window.at(2, 2), kWhiteRgb);
    scheme->release();
}

}} // namespace
} // namespace lumetra
