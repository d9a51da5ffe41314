// The finder window as the headless server shows it: the capture must equal a map put
// together from each of the view's children drawn alone at the rect its layout computed
// (the option frame, Start, the disabled Stop, the table with its header and three rows,
// the separator and the status line with the count).
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "framework/finder/tests/FinderScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class FinderSeen : public WindowTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }

    raster::PixelMap contentOf(UWindow* window, int width, int height)
    {
        host.server().flush();
        auto* shown = static_cast<ui::Window*>(window->getWindowRef());
        const raster::PixelMap capture = host.server().captureWindow(shown);
        const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
        raster::PixelMap inside(width, height, 32);
        const int ox = content.left - structure.left, oy = content.top - structure.top;
        raster::copyBits(capture, inside, raster::rect(ox, oy, ox + width, oy + height), inside.bounds(),
                         raster::CopyMode::SrcCopy);
        return inside;
    }
    raster::PixelMap alone(UView* view, int width, int height, uint32_t style = UWindow::kStyleCloseBox)
    {
        UDocWindow* window = open<UDocWindow>(URect(400, 60, 400 + width, 60 + height), "alone", style);
        if (view)
            window->addChild(view);
        window->invalidateAll();
        run();
        raster::PixelMap shown = contentOf(window, width, height);
        window->hide();
        return shown;
    }
};

TEST_F(FinderSeen, TheWindowShowsItsChildrenAtTheirRects)
{
    ASSERT_TRUE(raster::testFontMode());
    if (!UScheme::getCurrentScheme()) {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
    }
    UScheme::resetMetricsForTests();
    const int32_t m0 = UScheme::getCurrentScheme()->getMetric(0), m1 = UScheme::getCurrentScheme()->getMetric(1),
                  m2 = UScheme::getCurrentScheme()->getMetric(2), m3 = UScheme::getCurrentScheme()->getMetric(3);
    ListFinder* finder = makeSearchedFinder();
    // The window's first opening: no size or place remembered.
    FDefaultPool::removeSection(finder->getClassName(), 0);
    UFinderWindow* window = openFinderWindow(finder);
    window->show();
    window->invalidateAll();
    run();
    const int width = window->getWidth(), height = window->getHeight();
    ASSERT_EQ(width, 350);
    ASSERT_EQ(height, 250);
    const raster::PixelMap shown = contentOf(window, width, height);

    // The layout from the metrics: a button column at the top right, the option frame to
    // its left down to Stop's bottom, the table below, the status line in the margin.
    UFinderView* view = window->getFinderView();
    // The window keeps the grow box's strip below the view.
    EXPECT_EQ(view->getHeight(), height - ((window->getStyle() & 0x800) ? UScheme::getCurrentScheme()->getMetric(6) : 0));
    const URect area(m0, m0, width - m0, view->getHeight() - m0);
    const URect start(area.right - m2, area.top, area.right, area.top + m1);
    const URect stop(area.right - m2, start.bottom + m0, area.right, start.bottom + m0 + m1);
    const URect frame(area.left, area.top, area.right - m2 - m0, stop.bottom);
    const URect table(area.left, frame.bottom + m0, area.right, area.bottom - m3);
    const URect status(area.left, area.bottom - m3 + m0, area.right, area.bottom + m0);
    EXPECT_EQ(view->getStartButton()->getFrame(), start);
    EXPECT_EQ(view->getStopButton()->getFrame(), stop);
    EXPECT_EQ(view->getOptionFrame()->getFrame(), frame);
    EXPECT_EQ(view->getTable()->getFrame(), table);
    EXPECT_EQ(view->getTable()->getStyle() & (UFinderView::kTableStyle | 8 | 0x10000 | 0x80000),
              UFinderView::kTableStyle | 8);
    EXPECT_EQ(view->getStatusLabel()->getFrame(), status);

    // The empty window of the finder window's style: its grow box in the bottom strip.
    raster::PixelMap expected = alone(nullptr, width, height, window->getStyle());
    auto place = [&](UView* child) {
        const URect at = child->getFrame();
        const raster::PixelMap drawn = alone(child, width, height);
        const raster::Rect r = raster::rect(at.left, at.top, at.right, at.bottom);
        raster::copyBits(drawn, expected, r, r, raster::CopyMode::SrcCopy);
    };
    place(new UFrame(frame, 2, nullptr));
    place(new UTextButton(start, 0, nullptr, "Start"));
    auto* disabled = new UTextButton(stop, 0, nullptr, "Stop");
    disabled->setEnabled(false);
    place(disabled);
    ListFinder* twin = makeSearchedFinder();
    auto* rows = new UMatrixView(table, UFinderView::kTableStyle | 8, twin->createMatrixDef(), twin->createColumns(), 16);
    rows->setRowCount(twin->countResults());
    place(rows);
    place(new USeparator(URect(status.left, status.top - 2, status.right, status.top)));
    place(new ULabel(status, "3 file(s) found", 1, 0));
    expectGolden(shown, expected, "finder-window", 0);
    window->close();
    finder->release();
    twin->release();
}

}} // namespace
} // namespace lumetra::testing
