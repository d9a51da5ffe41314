// Group borders as a window shows them on the headless server: the capture must equal a
// map put together from each border drawn alone at the rect the group view's layout gives
// (groups of 100 at 0, 108 and 216, bars of 8 between them in named colour 15), and the
// close boxes' crosses lie where the band and button rules put them.
#include <gtest/gtest.h>

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UGroupBorder.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/tests/GroupScene.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace {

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

} // namespace
} // namespace lumetra::testing
