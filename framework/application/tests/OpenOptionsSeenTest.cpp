// The open options dialog with two recent documents as the headless window server shows it
// in test-font mode, compared with a checked-in golden; the geometry the rules give is read
// from the capture itself.
#include "framework/application/tests/ApplicationTestSupport.h"
#include "framework/application/tests/OpenOptionsScene.h"

#include "framework/application/GOpenDocumentOptions.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UStringList.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using OpenOptionsSeen = ApplicationTest;

TEST_F(OpenOptionsSeen, TheListAndTheButtonsStandWhereTheRulesPlaceThem)
{
    ASSERT_TRUE(raster::testFontMode());
    OpenOptionsScene scene(file("recent"));
    GOpenDocumentOptions* dialog = scene.dialog();
    UController* controller = UController::getController();
    ASSERT_NE(controller, nullptr);
    for (int i = 0; i < 10; ++i)
        controller->runOnce();
    scene.draw();
    host.server().flush();
    auto* shown = static_cast<ui::Window*>(dialog->getWindowRef());
    const raster::PixelMap shot = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto at = [&](const UView* view, int32_t x, int32_t y) {
        UPoint p(x, y);
        view->localToWindow(p);
        return shot.color(ox + p.x, oy + p.y).packed();
    };
    // The first row is selected: its highlight reaches the list's right side; the second
    // row is plain.
    UStringList* list = dialog->getList();
    UView* rows = list->getMatrixClient();
    const int32_t h = list->getRowHeight();
    const uint32_t selected = at(rows, rows->getWidth() - 4, h / 2);
    EXPECT_NE(at(rows, rows->getWidth() - 4, h + h / 2), selected);
    // The three top buttons m apart in a column at the right, Cancel at the bottom right; the
    // gaps between them show the dialog's background.
    const int32_t m = dialog->getScheme()->getMetric(0);
    const URect open = dialog->findButton(GOpenDocumentOptions::kTagOpenSelection)->frame;
    const URect other = dialog->findButton(GOpenDocumentOptions::kTagOpenOther)->frame;
    const URect cancel = dialog->findButton(GOpenDocumentOptions::kTagCancel)->frame;
    EXPECT_EQ(other.top, open.bottom + m);
    EXPECT_EQ(cancel.bottom, 200 - m);
    const uint32_t background = at(dialog, open.left + 4, open.bottom + m / 2);
    EXPECT_NE(at(dialog, open.left + 1, open.top + open.getHeight() / 2), background);
    EXPECT_NE(at(dialog, other.left + 1, other.top + other.getHeight() / 2), background);
    EXPECT_EQ(at(dialog, list->getFrame().right + m / 2, open.top + 2), background);
    expectGolden(shot, LUMETRA_APPLICATION_TEST_DATA, "open-options-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
