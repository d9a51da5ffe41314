// The multi-part editor as the headless server shows it in test-font mode: the tool bar the
// skin describes across the top, grown to two rows, the info line and the ruler under it,
// and each lane's control column. The tool bar, the info line and each control column are
// drawn alone in a window of their own at the rect the layout rules give and must show the
// same pixels there; then the whole window against its golden.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MLaneControlView.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/eventframework/tests/MultiPartEditorScene.h"
#include "editors/timeview/PLaneControlView.h"
#include "editors/timeview/PTimeScaleView.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UBaseView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class MultiPartSeen : public WindowTest {
protected:
    void TearDown() override { UWindowManager::setLayoutInProgress(false); }

    // The window's content as captured, and where a view's local origin lies in it.
    struct Shot {
        raster::PixelMap pixels{1, 1, 32};
        UPoint origin; // the content's top left in the capture
    };
    Shot capture(UWindow* window)
    {
        window->invalidateAll();
        run();
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        Shot shot;
        shot.pixels = host.server().captureWindow(shown);
        shot.origin = UPoint(shown->contentRect().left - shown->structureRect().left,
                             shown->contentRect().top - shown->structureRect().top);
        return shot;
    }
    // A view's frame in its window's content.
    static URect inContent(UView* view)
    {
        UPoint topLeft(0, 0);
        view->localToGlobal(topLeft);
        UPoint content(0, 0);
        view->getWindow()->localToGlobal(content);
        return URect(topLeft.x - content.x, topLeft.y - content.y, topLeft.x - content.x + view->getFrame().getWidth(),
                     topLeft.y - content.y + view->getFrame().getHeight());
    }
    // The first pixel of the rect (content coordinates) where the two shots differ.
    static std::string firstDifference(const Shot& a, const Shot& b, const URect& r)
    {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (a.pixels.color(a.origin.x + x, a.origin.y + y).packed() !=
                    b.pixels.color(b.origin.x + x, b.origin.y + y).packed())
                    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
#pragma GCC diagnostic pop
        return "";
    }
};

TEST_F(MultiPartSeen, ToolBarAndLaneControlsWhereTheRulesPutThem)
{
    auto scene = std::make_unique<MultiPartEditorScene>();
    const Shot shown = capture(scene->window());

    // The tool bar: two rows of s + 30 (the second extra button starts the second row),
    // across the content; the ruler right under it.
    const int32_t s = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(0) : 8;
    const URect barRect(0, 0, kMultiPartWidth - 1, 2 * (s + 30));
    CmLinkedList bars;
    scene->window()->collectViews("UToolBar", bars);
    ASSERT_EQ(bars.getCount(), 1);
    auto* bar = static_cast<UView*>(bars.at(0));
    EXPECT_EQ(inContent(bar), barRect);
    PTimeScaleView* ruler = scene->editor()->getTimeScaleView();
    ASSERT_NE(ruler, nullptr);
    UView* rulerBox = ruler->getParent();
    while (rulerBox && rulerBox->getName().compare("TimeScale") != 0)
        rulerBox = rulerBox->getParent();
    ASSERT_NE(rulerBox, nullptr);
    EXPECT_EQ(rulerBox->getParent(), bar->getParent()); // both in the window's root view
    // The info line, empty, between the tool bar and the ruler.
    UView* info = scene->editor()->getInfoView();
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->isA("PSelectionInfoView"));
    EXPECT_EQ(info->getParent(), bar->getParent());
    // Its frame in the root view, which fills the content.
    const URect infoRect = info->getFrame();
    EXPECT_EQ(infoRect.top, barRect.bottom);
    EXPECT_EQ(infoRect.getHeight(), PTimeEditController::kInfoLineHeight);
    EXPECT_EQ(rulerBox->getFrame().top, infoRect.bottom);

    // Each piece alone, in a window of the same size, at the same rect over the same root.
    UDocWindow* alone = open<UDocWindow>(scene->window()->getFrame(), "alone");
    auto* back = new lumetra::UBaseView(URect(0, 0, kMultiPartWidth, kMultiPartHeight), PTimeEditController::kRootOwnerWord,
                               "back");
    alone->addChild(back);
    UView* lone = scene->editor()->createToolBar(barRect);
    lone->setFrame(barRect, false);
    back->addChild(lone);
    Shot expected = capture(alone);
    EXPECT_EQ(firstDifference(shown, expected, barRect), "") << "the tool bar";
    back->removeChild(lone);
    lone->release();

    auto* loneInfo = new PSelectionInfoView(infoRect, nullptr);
    loneInfo->setSelection(nullptr, nullptr);
    back->addChild(loneInfo);
    expected = capture(alone);
    EXPECT_EQ(firstDifference(shown, expected, infoRect), "") << "the info line";
    back->removeChild(loneInfo);
    loneInfo->release();

    for (size_t i = 0; i < 2; ++i) {
        PLaneControlView* header = scene->unit(i)->getLaneHeader();
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->isA("MLaneControlView"));
        const URect at = inContent(header);
        EXPECT_EQ(at.getHeight(), PLaneControlView::kHeight);
        EXPECT_GE(at.top, infoRect.bottom + PTimeEditController::kRulerHeight);
        auto* copy = new MLaneControlView(at, scene->unit(i));
        back->addChild(copy);
        expected = capture(alone);
        EXPECT_EQ(firstDifference(shown, expected, at), "") << "lane " << i;
        back->removeChild(copy);
        copy->release();
    }
    expectGolden(shown.pixels, LUMETRA_EVENTFRAMEWORK_TEST_DATA, "multipart-seen", 0);
    scene.reset();
}

}} // namespace
} // namespace lumetra::testing
