// Group borders as a window shows them on the headless server: the capture must equal a
// map put together from each border drawn alone at the rect the group view's layout gives
// (groups of 100 at 0, 108 and 216, bars of 8 between them in named colour 15), and the
// close boxes' crosses lie where the band and button rules put them.
#include <gtest/gtest.h>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/tests/GroupScene.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class GroupsSeen : public WindowTest {
protected:
    GroupsSeen()
    {
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
    }
    ~GroupsSeen() override { UScheme::resetSchemes(); }

    raster::PixelMap contentOf(UWindow* window)
    {
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        raster::PixelMap inside(kGroupSceneWidth, kGroupSceneHeight, 32);
        const int ox = content.left - structure.left, oy = content.top - structure.top;
        raster::copyBits(capture, inside, raster::rect(ox, oy, ox + kGroupSceneWidth, oy + kGroupSceneHeight),
                         inside.bounds(), raster::CopyMode::SrcCopy);
        return inside;
    }
    // The scene's B dragged by its band at (20, 14) of its border to the target on the
    // desktop (B may not float), with a copy of the desktop taken on the way while the
    // mouse rests at the target.
    raster::PixelMap dragOut(UGroupView* view, UView* window, const UPoint& target, bool live);

    raster::PixelMap alone(UView* view)
    {
        UDocWindow* window = open<UDocWindow>(URect(500, 60, 500 + kGroupSceneWidth, 60 + kGroupSceneHeight), "alone");
        if (view)
            window->addChild(view);
        window->invalidateAll();
        run();
        raster::PixelMap shown = contentOf(window);
        window->hide();
        return shown;
    }
};

TEST_F(GroupsSeen, BordersBandsButtonsAndBarsLieWhereTheRulesPutThem)
{
    ASSERT_TRUE(raster::testFontMode());
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kGroupSceneWidth, 60 + kGroupSceneHeight), "groups");
    buildGroupScene(window);
    window->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(window);

    raster::PixelMap expected = alone(nullptr);
    auto place = [&](UView* view, const URect& frame) {
        view->setFrame(frame, false);
        const raster::PixelMap drawn = alone(view);
        const raster::Rect r = raster::rect(frame.left, frame.top, frame.right, frame.bottom);
        raster::copyBits(drawn, expected, r, r, raster::CopyMode::SrcCopy);
    };
    const int32_t height = kGroupViewFrame.getHeight();
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t left = kGroupViewFrame.left + i * (kGroupWidth + UGroupView::kBarWidth);
        place(new UGroupBorder(new UView(URect(0, 0, kGroupWidth, height), "alone"), UGroupBorder::kDockedStyle),
              URect(left, kGroupViewFrame.top, left + kGroupWidth, kGroupViewFrame.top + height));
        if (i == 2)
            continue;
        const raster::Rgb green = raster::Rgb::fromPacked(UColor(UColor::kGreen).getRGB());
        for (int32_t y = kGroupViewFrame.top; y < kGroupViewFrame.bottom; ++y)
            for (int32_t x = left + kGroupWidth; x < left + kGroupWidth + UGroupView::kBarWidth; ++x)
                expected.setColor(x, y, green);
    }
    for (int i = 0; i < 4; ++i)
        place(makeLoneBorder(i), kLoneBorders[i]);

    // The crosses of the close boxes: the button inset by 4 and moved up and left by 1,
    // drawn with a 2-pixel black pen through its centre. Docked: the top band's strip runs
    // from the inner top (10) for 12 px, the close box at its right end; the lone ones on
    // their band's side, from the top or the right, or from the left with 0x100.
    auto crossAt = [&](int32_t x, int32_t y) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        EXPECT_EQ(shown.color(x + 5, y + 5).packed(), 0x000000u);
        EXPECT_EQ(shown.color(x + 3, y + 3).packed(), 0x000000u);
        EXPECT_EQ(shown.color(x + 7, y + 3).packed(), 0x000000u);
    };
    for (int32_t i = 0; i < 3; ++i)
        crossAt(kGroupViewFrame.left + i * 108 + kGroupWidth - 10 - 12, kGroupViewFrame.top + 10);
    crossAt(kLoneBorders[0].left + 10, kLoneBorders[0].top + 10);                               // left band
    crossAt(kLoneBorders[1].right - 10 - 12, kLoneBorders[1].bottom - 10 - 12);                 // bottom band
    crossAt(kLoneBorders[2].right - 10 - 12, kLoneBorders[2].top + 10);                         // right band
    crossAt(kLoneBorders[3].left + 10, kLoneBorders[3].top + 10);                               // from the left
    expectGolden(shown, expected, "group-borders-seen", 0);
}

raster::PixelMap copyOf(const raster::PixelMap& map)
{
    raster::PixelMap out(map.width(), map.height(), 32);
    raster::copyBits(map, out, map.bounds(), out.bounds(), raster::CopyMode::SrcCopy);
    return out;
}

// Takes a copy of the desktop on an idle pass after the mouse has reached the point,
// while the button is still down.
class DesktopProbe : public UView {
public:
    DesktopProbe(ui::UiTestHost& host, UPoint at) : UView(URect(0, 0, 1, 1), "probe"), host_(host), at_(at) {}
    bool onIdle() override
    {
        UController* controller = UController::getController();
        UPoint mouse;
        controller->getMousePosition(mouse);
        // The drag draws after the pass that saw the mouse arrive: the third pass there.
        passes = mouse == at_ ? passes + 1 : 0;
        if (!taken && passes >= 3 && controller->getMouseButtons()) {
            host_.server().flush();
            shot = copyOf(host_.server().composite());
            taken = true;
        }
        return false;
    }
    raster::PixelMap shot{1, 1, 32};
    bool taken = false;
    int passes = 0;

private:
    ui::UiTestHost& host_;
    UPoint at_;
};

raster::PixelMap GroupsSeen::dragOut(UGroupView* view, UView* window, const UPoint& target, bool live)
{
    auto* probe = new DesktopProbe(host, target);
    window->addChild(probe);
    probe->enableIdle(true);
    UPoint grab(20, 14);
    view->getGroup(1)->getDockedView()->frameToGlobal(grab);
    // Any modifier key makes the drag live.
    if (live)
        host.keyDown(ui::kKeyShift);
    host.hold(20).press(raster::pt(grab.x, grab.y)).moveTo(raster::pt(grab.x + 6, grab.y + 4), 30);
    host.moveTo(raster::pt(target.x, target.y), 80).hold(200).release().hold(40);
    if (live)
        host.keyUp(ui::kKeyShift);
    run();
    probe->enableIdle(false);
    EXPECT_TRUE(probe->taken);
    return std::move(probe->shot);
}

TEST_F(GroupsSeen, AGroupDragShowsItsOutlineOnTheDesktop)
{
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kGroupSceneWidth, 60 + kGroupSceneHeight), "groups");
    UGroupView* view = buildGroupScene(window);
    run();
    host.server().flush();
    const raster::PixelMap before = copyOf(host.server().composite());
    const UPoint target(800, 500);
    const raster::PixelMap shot = dragOut(view, window, target, false);
    // The outline: the border's 100 × 140 with the grab point under the mouse, drawn over
    // the desktop by inverting; its inside and what lies beyond it stay as they were.
    const URect outline(target.x - 20, target.y - 14, target.x - 20 + kGroupWidth, target.y - 14 + 140);
    auto changed = [&](int32_t x, int32_t y) { return shot.color(x, y).packed() != before.color(x, y).packed(); };
    for (int32_t x = outline.left + 1; x < outline.right - 1; x += 7) {
        EXPECT_TRUE(changed(x, outline.top)) << x;
        EXPECT_TRUE(changed(x, outline.bottom - 1)) << x;
        EXPECT_FALSE(changed(x, outline.top + 5)) << x;
        EXPECT_FALSE(changed(x, outline.top - 2)) << x;
    }
    for (int32_t y = outline.top + 1; y < outline.bottom - 1; y += 9) {
        EXPECT_TRUE(changed(outline.left, y)) << y;
        EXPECT_TRUE(changed(outline.right - 1, y)) << y;
        EXPECT_FALSE(changed(outline.left + 3, y)) << y;
    }
    // Let go on the desktop: B may not float, so nothing changed, and the outline is gone.
    EXPECT_TRUE(view->getGroup(1)->isDocked());
    host.server().flush();
    const raster::PixelMap after = copyOf(host.server().composite());
    EXPECT_EQ(after.color(outline.left + 30, outline.top).packed(), before.color(outline.left + 30, outline.top).packed());
}

TEST_F(GroupsSeen, ALiveGroupDragCarriesTheGroupsPictureFramedInGrey)
{
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kGroupSceneWidth, 60 + kGroupSceneHeight), "groups");
    UGroupView* view = buildGroupScene(window);
    run();
    const UPoint target(800, 500);
    const raster::PixelMap shot = dragOut(view, window, target, true);
    const URect picture(target.x - 20, target.y - 14, target.x - 20 + kGroupWidth, target.y - 14 + 140);
    const uint32_t grey = UColor(UColor::kGray60).getRGB();
    for (int32_t y = picture.top; y < picture.bottom; y += 13) {
        EXPECT_EQ(shot.color(picture.left, y).packed(), grey) << y;
        EXPECT_EQ(shot.color(picture.right - 1, y).packed(), grey) << y;
    }
    // Inside it, B's close box as the window showed it: its cross at the strip's right end.
    EXPECT_EQ(shot.color(picture.left + kGroupWidth - 22 + 5, picture.top + 10 + 5).packed(), 0x000000u);
    EXPECT_TRUE(view->getGroup(1)->isDocked());
}

TEST_F(GroupsSeen, AnOutlineSplitterDragShowsTheBarWhereTheNeighboursStopIt)
{
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + kGroupSceneWidth, 60 + kGroupSceneHeight), "groups");
    UGroupView* view = buildGroupScene(window);
    for (int32_t i = 0; i < 3; ++i)
        view->getGroup(i)->setSizeLimits(URect(60, 1, 1000, 1000));
    run();
    // A's bar (window x 110 to 118) dragged 200 to the right: B and C give 40 each.
    const UPoint from(40 + 114, 60 + 80), target(from.x + 200, from.y);
    auto* probe = new DesktopProbe(host, target);
    window->addChild(probe);
    probe->enableIdle(true);
    host.hold(20).press(raster::pt(from.x, from.y)).moveTo(raster::pt(from.x + 4, from.y), 30);
    host.moveTo(raster::pt(target.x, target.y), 80).hold(200).release().hold(40);
    run();
    probe->enableIdle(false);
    ASSERT_TRUE(probe->taken);
    const uint32_t grey = UColor(UColor::kGray60).getRGB();
    const raster::PixelMap& shot = probe->shot;
    // The sprite: 8 wide at 80 past the bar, the view's height; the groups are unchanged
    // until the release.
    for (int32_t y = 10; y < 150; y += 10) {
        EXPECT_EQ(shot.color(40 + 190, 60 + y).packed(), grey) << y;
        EXPECT_EQ(shot.color(40 + 197, 60 + y).packed(), grey) << y;
        EXPECT_NE(shot.color(40 + 189, 60 + y).packed(), grey) << y;
        EXPECT_NE(shot.color(40 + 198, 60 + y).packed(), grey) << y;
        EXPECT_EQ(shot.color(40 + 112, 60 + y).packed(), UColor(UColor::kGreen).getRGB()) << y;
    }
    EXPECT_EQ(view->getGroup(0)->getSize(true), 180);
    EXPECT_EQ(view->getGroup(2)->getSize(true), 60);
}

}} // namespace
} // namespace lumetra::testing
