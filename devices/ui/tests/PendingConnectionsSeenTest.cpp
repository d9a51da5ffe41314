// The pending-connections dialog as the headless window server shows it, against a picture
// the test paints: the dialog background, the table drawn alone at the rect its rules give
// (5 in, 10 down, to six sevenths of the height) and OK (the default) and Cancel in the
// button row; and against the checked-in golden.
#include <gtest/gtest.h>

#include "devices/ui/PPendingConnections.h"
#include "devices/ui/tests/PendingConnectionsScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class PendingConnectionsSeen : public DialogSeenTest {};

TEST_F(PendingConnectionsSeen, TheTableAndTheButtonsAtTheirRects)
{
    PendingConnectionsStudio scene;
    const raster::PixelMap shown = showPendingConnections(host.server(), screen, scene.studio());
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t W = 410, H = 410;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    // A second dialog over the same studio gives up its table to be drawn alone.
    auto* dialog = new PPendingConnectionsDialog(scene.studio());
    ASSERT_EQ(dialog->getDefinition()->getRowCount(), 2);
    UMatrixView* table = dialog->getTable();
    ASSERT_EQ(table->getFrame(), URect(5, 10, W - 5, 351));
    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, PPendingConnectionsDialog::kStyle, screen);
        table->retain();
        dialog->removeChild(table);
        // The running dialog gives its table the keyboard focus, which frames the focused cell.
        scratch.paintAlone(table, expected, [table](lumetra::UModalDialog& d, UView&) {
            d.setFocusView(table->getMatrixClient());
            UController::getController()->setFocusView(table->getMatrixClient());
        });
        const URect ok(W - m - m2, H - m - m1, W - m, H - m);
        URect cancel = ok;
        cancel.offset(-(m2 + m), 0);
        scratch.paintAlone(scheme->createControl(0, ok, 0, nullptr, "OK"), expected,
                           [](lumetra::UModalDialog& d, UView& view) { d.setDefaultButton(static_cast<UControl*>(&view)); });
        scratch.paintAlone(scheme->createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    }
    dialog->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "pending-connections-seen");
    expectGolden(shown, LUMETRA_DEVICES_UI_TEST_DATA, "pending-connections");
}

}} // namespace
} // namespace lumetra::testing
