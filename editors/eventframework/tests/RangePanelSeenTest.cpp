// The range selection panel in test-font mode as the headless server shows it: its five
// fields at the rectangles of the layout table, compared with a picture put together from
// the labels and each field drawn alone at its rectangle.

#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/eventframework/tests/RangePanelScene.h"
#include "editors/eventframework/tests/SeenCapture.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class RangePanelSeen : public WindowTest {
protected:
    raster::PixelMap shot(UWindow* window) { return windowRedrawn(host, window); }
};

TEST_F(RangePanelSeen, FieldsAndLabelsWhereTheLayoutPutsThem)
{
    ASSERT_TRUE(raster::testFontMode());
    RangePanelScene scene;
    run();
    // The first update gave the first field the focus; the picture is of the fields at rest.
    scene.window()->setFocusView(nullptr);
    std::vector<UView*> fields;
    scene.panel()->getChildren(fields);
    ASSERT_EQ(fields.size(), 5u);
    const int32_t h = kRangePanelRect.getHeight();
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i]->getFrame(), PRangeSelectionView::controlRect(int32_t(i), h)) << i;
    EXPECT_EQ(PRangeSelectionView::controlRect(3, h), URect(295, 10, 335, 36));
    EXPECT_EQ(PRangeSelectionView::controlRect(2, h), URect(195, 20, 285, 39));

    const raster::PixelMap seen = shot(scene.window());
    // Taken out, each field is the test's reference until it goes back in.
    for (UView* field : fields)
        scene.panel()->removeChild(field);
    const raster::PixelMap labels = shot(scene.window());
    // The labels are there: ink in the first label's rectangle.
    {
        const auto* shown = static_cast<ui::Window*>(scene.window()->getWindowRef());
        const int ox = shown->contentRect().left - shown->structureRect().left;
        const int oy = shown->contentRect().top - shown->structureRect().top;
        const URect first = PRangeSelectionView::labelRect(0, h);
        const uint32_t background = labels.color(ox + 1, oy + 1).packed();
        int ink = 0;
        for (int y = first.top; y < first.bottom; ++y)
            for (int x = first.left; x < first.right; ++x)
                ink += labels.color(ox + x, oy + y).packed() != background;
        EXPECT_GT(ink, 0) << "\"Start Position\" is drawn";
    }
    raster::PixelMap expected(labels.width(), labels.height(), 32);
    raster::copyBits(labels, expected, labels.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
    for (UView* alone : fields) {
        scene.panel()->addChild(alone);
        const raster::PixelMap one = shot(scene.window());
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x)
                if (one.color(x, y).packed() != labels.color(x, y).packed())
                    expected.setColor(x, y, one.color(x, y));
        scene.panel()->removeChild(alone);
    }
    for (UView* field : fields)
        scene.panel()->addChild(field);
    EXPECT_EQ(compareImages(shot(scene.window()), seen, 0).count, 0) << "the same again with every field back";
    expectGolden(seen, expected, "range-panel-seen");
}

}} // namespace
} // namespace lumetra::testing
