// The pool window's content as the headless window server shows it, against a map the test
// paints: the tree, the separator, the search pane and the status strip each drawn alone
// in a scratch window at the rect the layout rules give.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "framework/treeviewers/GTreeView.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/pool/PPoolController.h"
#include "project/pool/PPoolStatusView.h"
#include "project/pool/PSearchView.h"
#include "project/pool/tests/PoolWindowScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class PoolWindowSeen : public WindowTest {
protected:
    raster::PixelMap drawnAlone(const std::vector<Piece>& pieces, raster::PixelMap& blank)
    {
        UDocWindow* scratch = open<UDocWindow>(kPoolWindowRect, "alone");
        return paintPiecesAlone(host, scratch, [this] { run(); }, pieces, &blank);
    }
};

TEST_F(PoolWindowSeen, TheTreeThePaneAndTheStripSitWhereTheLayoutPutsThem)
{
    PoolWindowScene scene;
    ASSERT_TRUE(raster::testFontMode());
    run();
    const raster::PixelMap shown = windowContentOf(host, scene.window());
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
    const raster::PixelMap expected = drawnAlone(pieces, blank);
    EXPECT_GT(compareImages(shown, blank, 0).count, 20000) << "the parts show";
    expectGolden(shown, expected, "pool-window-seen");
}

}} // namespace
} // namespace lumetra::testing
