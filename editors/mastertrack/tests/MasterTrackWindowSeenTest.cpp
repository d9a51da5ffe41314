// The whole master track editor window as the headless window server shows it, against a map
// the test paints: each part of the window drawn alone at the rect the layout rules give.
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "editors/mastertrack/tests/TempoCurveScene.h"
#include "model/MModelServices.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "transport/TGTransport.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

UView* findChild(UView* parent, const char* className)
{
    std::vector<UView*> children;
    parent->getChildren(children);
    for (UView* child : children)
        if (child->isA(className))
            return child;
    return nullptr;
}

// A view's frame in its window's content.
URect inWindow(UView* view)
{
    URect r = view->getFrame();
    for (UView* up = view->getParent(); up && !up->isA("UWindow"); up = up->getParent())
        r.offset(up->getFrame().left, up->getFrame().top);
    return r;
}

class MasterTrackWindowSeen : public WindowTest {
protected:
    MasterTrackWindowSeen() { TGTransport::resetForTesting(); }
    ~MasterTrackWindowSeen() override { MModelServices::resetForTesting(); }
};

TEST_F(MasterTrackWindowSeen, TheRowTheRulerAndTheCurveSitWhereTheLayoutPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    TempoCurveScene scene;
    UWindow* window = openMasterTrackEditor(scene.root, scene.scale);
    ASSERT_NE(window, nullptr);
    registerWindow(window);
    window->show();
    run();
    const raster::PixelMap shown = windowContentOf(host, window);
    UView* content = findChild(window, "UBaseView");
    ASSERT_NE(content, nullptr);
    UView* lanes = findChild(content, "PTimeEditFrame");
    ASSERT_NE(lanes, nullptr);
    UView* row = findChild(lanes, "PSignatureView");
    UView* ruler = findChild(lanes, "PTempoScaleView");
    UView* curve = findChild(lanes, "UScrollView");
    ASSERT_TRUE(row && ruler && curve);
    // The time edit controller's own parts (tool bar, time ruler, scroll strip) sit where its
    // layout put them; within the lane frame: the signature row 20 high right of the 25-pixel
    // margin, the tempo ruler in the margin over the frame's height, the curve below the row.
    const URect frame = inWindow(lanes);
    const int32_t margin = PMasterTrackEditController::kLeftMargin, rowHeight = PMasterTrackEditController::kSignatureRowHeight;
    const URect rowRect(frame.left + margin, frame.top, frame.left + margin + row->getWidth(), frame.top + rowHeight);
    const URect rulerRect(frame.left, frame.top, frame.left + margin, frame.bottom);
    const URect curveRect(frame.left + margin, frame.top + rowHeight, frame.right, frame.bottom);
    EXPECT_EQ(inWindow(row), rowRect);
    EXPECT_EQ(inWindow(ruler), rulerRect);
    EXPECT_EQ(inWindow(curve), curveRect);
    std::vector<Piece> pieces;
    std::vector<UView*> parts;
    content->getChildren(parts);
    for (UView* part : parts)
        if (part != lanes)
            pieces.push_back({part, inWindow(part)});
    pieces.push_back({row, rowRect});
    pieces.push_back({ruler, rulerRect});
    pieces.push_back({curve, curveRect});
    const URect f = window->getFrame();
    // The same style, so that the grow box corner is drawn there too.
    UDocWindow* scratch = open<UDocWindow>(f, "alone", window->getStyle());
    raster::PixelMap blank(1, 1, 32);
    const raster::PixelMap expected = paintPiecesAlone(host, scratch, [this] { run(); }, pieces, &blank);
    EXPECT_GT(compareImages(shown, blank, 0).count, 20000) << "the parts show";
    expectGolden(shown, expected, "master-track-window-seen");
    scratch->close();
    window->close();
    run();
}

}} // namespace
} // namespace lumetra::testing
