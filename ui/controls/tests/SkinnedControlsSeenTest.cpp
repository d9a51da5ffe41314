// The skinned controls as a window shows them: a headless window server window in
// test-font mode, compared with a checked-in golden, with the check box pictures, the
// bitmap frame's pieces, the scroll bar's arrows, track and thumb, the title bar's buttons
// and the menu button's arrow placed by the drawing rules and read from the capture.
#include <gtest/gtest.h>

#include <vector>

#include "platform/raster/Fonts.h"
#include "platform/raster/Theme.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "foundation/messaging/FMessage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/SkinnedControlScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

uint32_t pack(const UColor& c) { return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8); }

class SkinnedControlsSeen : public WindowTest {};

TEST_F(SkinnedControlsSeen, TheWindowShowsBoxesFrameBarTitleAndMenuButtonWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window =
        open<UDocWindow>(URect(40, 60, 40 + kSkinnedSceneWidth, 60 + kSkinnedSceneHeight), "skinned");
    buildSkinnedControlScene(window);
    window->invalidateAll();
    run();
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return capture.color(ox + x, oy + y).packed(); };
    UScheme& scheme = controlScheme(*window);
    const uint32_t behind = at(kSkinnedSceneWidth - 5, kSkinnedSceneHeight - 5);

    for (int state = 0; state < 6; ++state) {
        SCOPED_TRACE(state);
        const int left = kStateLeft + kStateStep * state;
        const bool on = state >= 3, disabled = state % 3 == 2, pressed = state % 3 == 1;
        // Theme: the 14-square box from (20 - 14) / 2 = 3; its mark 4 in, from the
        // frame colour or the inactive one.
        {
            const int top = kKindTop[0] + 3;
            EXPECT_EQ(at(left + 1, top), disabled ? raster::kThemeInactive.packed() : raster::kThemeFrame.packed());
            const uint32_t face = disabled  ? raster::kThemeInactiveFace.packed()
                                  : pressed ? raster::kThemePressedFace.packed()
                                            : raster::kThemeLight.packed();
            const uint32_t mark = on ? (disabled ? raster::kThemeInactive.packed() : raster::kThemeFrame.packed()) : face;
            EXPECT_EQ(at(left + 6, top + 6), mark);
            EXPECT_EQ(at(left + 2, top + 2), face);
            EXPECT_EQ(at(left + 15, top + 6), behind);
        }
        // Scheme: the 13-square field from (20 - 13) / 2 = 3, a cross of pen 10 through its
        // centre (6, 9) when on.
        {
            const int top = kKindTop[1];
            const uint32_t pen = pack(scheme.getPen(10).color);
            EXPECT_EQ(at(left + 6, top + 9) == pen, on);
            EXPECT_EQ(at(left + 3, top + 6) == pen, on); // the cross' top-left end (3, 3 in)
            EXPECT_EQ(at(left + 14, top + 9), behind);
        }
        // Bitmap: frame 3 x on + (2 disabled, else 1 pressed), 12 x 10 from (20 - 10) / 2 = 5.
        {
            const int top = kKindTop[2];
            const uint32_t frame = kBoxFrameColor[(on ? 3 : 0) + (disabled ? 2 : pressed ? 1 : 0)];
            EXPECT_EQ(at(left, top + 5), frame);
            EXPECT_EQ(at(left + 11, top + 14), frame);
            EXPECT_EQ(at(left + 12, top + 9), behind);
            EXPECT_EQ(at(left + 3, top + 4), behind);
            EXPECT_EQ(at(left + 3, top + 15), behind);
        }
    }
    // The bitmap frame: corners unscaled, edges tiled from their start, client area inside.
    {
        const URect& f = kFrameRect;
        EXPECT_EQ(at(f.left, f.top), kCornerColor[0]);
        EXPECT_EQ(at(f.left + 2, f.top + 4), kCornerColor[0]);
        EXPECT_EQ(at(f.right - 1, f.top), kCornerColor[1]);
        EXPECT_EQ(at(f.right - 4, f.top + 4), kCornerColor[1]);
        EXPECT_EQ(at(f.left, f.bottom - 1), kCornerColor[2]);
        EXPECT_EQ(at(f.right - 1, f.bottom - 1), kCornerColor[3]);
        // Top edge from x = 3: even offsets the edge colour, odd the gap.
        EXPECT_EQ(at(f.left + 3, f.top + 2), kEdgeColor[0]);
        EXPECT_EQ(at(f.left + 4, f.top + 2), kEdgeGap);
        EXPECT_EQ(at(f.left + 5, f.bottom - 3), kEdgeColor[1]);
        EXPECT_EQ(at(f.left + 1, f.top + 5), kEdgeColor[2]);
        EXPECT_EQ(at(f.left + 1, f.top + 6), kEdgeGap);
        EXPECT_EQ(at(f.right - 2, f.top + 7), kEdgeColor[3]);
        // The client area (3, 5, 56, 34) is the window's.
        EXPECT_EQ(at(f.left + 3, f.top + 5), behind);
        EXPECT_EQ(at(f.right - 5, f.bottom - 7), behind);
    }
    // The scroll bar: arrows 10 long (normal halves), track, thumb 35 .. 85 with caps of 2.
    {
        const URect& b = kBarRect;
        EXPECT_EQ(at(b.left, b.top), kBarColor[0]);
        EXPECT_EQ(at(b.left + 11, b.top + 9), kBarColor[0]);
        EXPECT_EQ(at(b.left, b.bottom - 10), kBarColor[1]);
        EXPECT_EQ(at(b.left + 11, b.bottom - 1), kBarColor[1]);
        EXPECT_EQ(at(b.left + 5, b.top + 10), kBarColor[2]);
        EXPECT_EQ(at(b.left + 5, b.top + 34), kBarColor[2]);
        EXPECT_EQ(at(b.left + 5, b.top + 35), kBarColor[4]);
        EXPECT_EQ(at(b.left + 5, b.top + 36), kBarColor[4]);
        EXPECT_EQ(at(b.left + 5, b.top + 37), kBarColor[3]);
        EXPECT_EQ(at(b.left + 5, b.top + 82), kBarColor[3]);
        EXPECT_EQ(at(b.left + 5, b.top + 83), kBarColor[5]);
        EXPECT_EQ(at(b.left + 5, b.top + 84), kBarColor[5]);
        EXPECT_EQ(at(b.left + 5, b.top + 85), kBarColor[2]);
        EXPECT_EQ(at(b.left + 12, b.top + 50), behind); // 12 thick
    }
    // The title bar: three 16 x 14 buttons from 3 in at the right, centred (top 3).
    {
        const URect& t = kTitleRect;
        for (int i = 0; i < 3; ++i) {
            const int right = t.right - 3 - 16 * i;
            EXPECT_NE(at(right - 1, t.top + 3), behind) << i;
            EXPECT_NE(at(right - 16, t.top + 16), behind) << i;
        }
        EXPECT_EQ(at(t.right - 2, t.top + 8), behind);
        EXPECT_EQ(at(t.right - 3 - 48 - 1, t.top + 8), behind);
        EXPECT_EQ(at(t.right - 10, t.top + 2), behind);
    }
    // The menu button's arrow in (right - 17, top, right - 5, bottom): centre (x + 5, 10).
    {
        const URect& m = kMenuButtonRect;
        const uint32_t black = UColor(int(UColor::kBlack)).getRGB();
        const int cx = m.right - 17 + 5, cy = m.top + 10;
        EXPECT_EQ(at(cx - 2, cy - 1), black);
        EXPECT_EQ(at(cx + 3, cy - 1), black);
        EXPECT_EQ(at(cx + 1, cy + 1), black);
        EXPECT_NE(at(cx + 2, cy + 1), black);
    }
    expectGolden(capture, LUMETRA_CONTROLS_TEST_DATA, "skinned-controls-seen", 0);
}

TEST_F(SkinnedControlsSeen, TheBarShowsItsThumbWhereTheDragPutsItWhileTheMouseIsDown)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window =
        open<UDocWindow>(URect(40, 60, 40 + kSkinnedSceneWidth, 60 + kSkinnedSceneHeight), "skinned");
    buildSkinnedControlScene(window);
    run();
    UBitmapScrollBar* bar = nullptr;
    std::vector<UView*> children;
    window->getChildren(children);
    for (UView* child : children)
        if (child->isA("UBitmapScrollBar"))
            bar = static_cast<UBitmapScrollBar*>(child);
    ASSERT_NE(bar, nullptr);
    // Pressed 5 into the thumb (35 .. 85) and moved to y = 60: value
    // trunc(100 x (60 - 5 - 10) / (100 - 50) + 0.5) = 90, thumb start
    // trunc(10 + 90 x 50 / 100 + 0.5) = 55. A timer takes the picture while the button is
    // still down, once the value is there and the window has repainted.
    class Snapshot : public CmObject {
    public:
        bool handleMessage(FMessage* message) override
        {
            // The window repaints the bar for the change on a later pass: a few passes on.
            if (!message->isID(UController::kTimerMessage) || taken || bar->getValue()->getValue() != 90 ||
                ++seen < 3)
                return true;
            taken = true;
            pressed = bar->getPressedPart();
            host->server().flush();
            capture = host->server().captureWindow(window->server());
            return true;
        }
        ui::UiTestHost* host = nullptr;
        UDocWindow* window = nullptr;
        UBitmapScrollBar* bar = nullptr;
        raster::PixelMap capture{1, 1, 32};
        int32_t pressed = 0;
        int32_t seen = 0;
        bool taken = false;
    } snapshot;
    snapshot.host = &host;
    snapshot.window = window;
    snapshot.bar = bar;
    UTimer* timer = controller->createTimer(&snapshot, 0, 20);
    UPoint from(5, 40), to(5, 60);
    bar->localToGlobal(from);
    bar->localToGlobal(to);
    host.hold(100).press(raster::pt(from.x, from.y)).hold(50);
    host.moveTo(raster::pt(to.x, to.y), 100).hold(300).release();
    ui::EventRecord down;
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 600));
    UController::getEventRecord() = down;
    EXPECT_TRUE(bar->onMouseDown(UPoint(5, 40)));
    run();
    controller->releaseTimer(timer);
    ASSERT_TRUE(snapshot.taken);
    EXPECT_EQ(snapshot.pressed, UBitmapScrollBar::kDrag);
    EXPECT_EQ(bar->getValue()->getValue(), 90);
    const raster::Rect structure = window->server()->structureRect(), content = window->server()->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](int x, int y) { return snapshot.capture.color(ox + x, oy + y).packed(); };
    const URect& b = kBarRect;
    EXPECT_EQ(at(b.left + 5, b.top + 54), kBarColor[2]);
    EXPECT_EQ(at(b.left + 5, b.top + 55), kBarColor[4]);
    EXPECT_EQ(at(b.left + 5, b.top + 57), kBarColor[3]);
    EXPECT_EQ(at(b.left + 5, b.top + 102), kBarColor[3]);
    EXPECT_EQ(at(b.left + 5, b.top + 104), kBarColor[5]);
    EXPECT_EQ(at(b.left + 5, b.top + 105), kBarColor[2]);
    EXPECT_EQ(at(b.left + 5, b.top + 5), kBarColor[0]); // neither arrow pressed
    EXPECT_EQ(at(b.left + 5, b.bottom - 5), kBarColor[1]);
    expectGolden(snapshot.capture, LUMETRA_CONTROLS_TEST_DATA, "bitmap-scroll-bar-mid-drag", 0);
}

}} // namespace
} // namespace lumetra::testing
