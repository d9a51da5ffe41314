// The pool window's content as the headless window server shows it, against a map the test
// paints: the tree, the separator, the search pane and the status strip each drawn alone
// in a scratch window at the rect the layout rules give.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "framework/treeviewers/GTreeView.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/pool/PPoolController.h"
#include "project/pool/PPoolStatusView.h"
#include "project/pool/PSearchView.h"
#include "project/pool/tests/PoolWindowScene.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace {

struct Piece {
    UView* view;
    URect rect;
};

raster::PixelMap contentOf(ui::UiTestHost& host, UWindow* window)
{
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(window->getWindowRef());
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), area = shown->contentRect();
    raster::PixelMap out(area.width(), area.height(), 32);
    const raster::Rect from = raster::rect(area.left - structure.left, area.top - structure.top,
                                           area.right - structure.left, area.bottom - structure.top);
    raster::copyBits(capture, out, from, out.bounds(), raster::CopyMode::SrcCopy);
    return out;
}

class PoolWindowSeen : public WindowTest {
protected:
    // Each piece moved alone into a scratch window of the scene's frame, at its rect; what it
    // draws there is copied in, and it goes back where it was.
    raster::PixelMap drawnAlone(UView* home, const std::vector<Piece>& pieces, raster::PixelMap& blank)
    {
        UDocWindow* scratch = open<UDocWindow>(kPoolWindowRect, "alone");
        scratch->invalidateAll();
        run();
        raster::PixelMap expected = contentOf(host, scratch);
        blank = copyOf(expected);
        for (const Piece& piece : pieces) {
            const URect was = piece.view->getFrame();
            piece.view->retain();
            home->removeChild(piece.view);
            piece.view->setFrame(piece.rect, false);
            scratch->addChild(piece.view);
            scratch->invalidateAll();
            run();
            const raster::PixelMap alone = contentOf(host, scratch);
            const raster::Rect r = raster::rect(piece.rect.left, piece.rect.top, piece.rect.right, piece.rect.bottom);
            raster::copyBits(alone, expected, r, r, raster::CopyMode::SrcCopy);
            scratch->removeChild(piece.view);
            piece.view->setFrame(was, false);
            home->addChild(piece.view);
            piece.view->release();
        }
        return expected;
    }
};

TEST_F(PoolWindowSeen, TheTreeThePaneAndTheStripSitWhereTheLayoutPutsThem)
{
    PoolWindowScene scene;
    ASSERT_TRUE(raster::testFontMode());
    run();
    const raster::PixelMap shown = contentOf(host, scene.window());
    PPoolController* controller = scene.controller();
    UView* frame = controller->getFrame();
    ASSERT_NE(frame, nullptr);

    // The rules: the strip is the bottom 20 pixels less the scroll bar's width; the pane
    // takes half the tree from 2 pixels above the strip; the separator's thickness lies
    // between the tree and the pane.
    const int32_t W = kPoolWindowRect.getWidth(), H = kPoolWindowRect.getHeight();
    const int32_t scrollBar = UScheme::getCurrentScheme()->getMetric(PPoolController::kScrollBarMetric);
    const int32_t stripTop = H - PPoolController::kStatusBarHeight;
    const int32_t paneBottom = stripTop - PPoolController::kSearchGap;
    const int32_t paneTop = paneBottom - stripTop / 2;
    const int32_t treeBottom = paneTop - USeparatorView::getThickness();
    UView* separator = nullptr;
    {
        std::vector<UView*> children;
        frame->getChildren(children);
        for (UView* child : children)
            if (child->isA("USeparatorView"))
                separator = child;
    }
    ASSERT_NE(separator, nullptr);
    const std::vector<Piece> pieces = {
        {controller->getTreeView(), URect(0, 0, W, treeBottom)},
        {separator, URect(0, treeBottom, W, paneTop)},
        {controller->getSearchView(), URect(0, paneTop, W, paneBottom)},
        {controller->getStatusView(), URect(0, stripTop, W - scrollBar, H)},
    };
    for (const Piece& piece : pieces) {
        ASSERT_NE(piece.view, nullptr);
        EXPECT_EQ(piece.view->getFrame(), piece.rect) << piece.view->getClassName();
    }
    EXPECT_EQ(controller->getSearchView()->getResults()->getCount(), 3);
    raster::PixelMap blank(1, 1, 32);
    const raster::PixelMap expected = drawnAlone(frame, pieces, blank);
    EXPECT_GT(compareImages(shown, blank, 0).count, 20000) << "the parts show";
    expectGolden(shown, expected, "pool-window-seen");
}

} // namespace
} // namespace lumetra::testing
