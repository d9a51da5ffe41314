// The "Device Setup" dialog as the headless window server shows it, against a picture the
// test paints: the dialog background, the devices list, the tabs with the remote's command
// list as the page, and the Reset All, Cancel and OK buttons, each drawn alone at the rect
// its rules give; and against the checked-in golden.
#include <gtest/gtest.h>

#include <vector>

#include "devices/midi/views/PCommandListView.h"
#include "devices/midi/views/tests/StudioSetupScene.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class StudioSetupSeen : public DialogSeenTest {};

TEST_F(StudioSetupSeen, TheListTabsPageAndButtonsAtTheirRects)
{
    StudioSetupStudio scene;
    const raster::PixelMap shown = showStudioSetup(host.server(), screen, scene.studio());
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);

    // A second dialog over the same studio gives up its children to be drawn alone.
    auto* dialog = new PStudioSetupDialog(scene.studio());
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    // The command list (280 x 250) is wider than the first page area: the dialog grew.
    ASSERT_NE(dynamic_cast<PCommandListView*>(dialog->getPage()), nullptr);
    EXPECT_GT(W, 510);
    EXPECT_EQ(dialog->getPage()->getFrame(), URect(m, m, m + 280, m + 250));
    EXPECT_EQ(dialog->getPageHolder()->getWidth(), 280 + 2 * m);
    UStringList* list = dialog->getDeviceList();
    EXPECT_EQ(list->getCount(), 2);
    EXPECT_EQ(list->getFrame().left, m);
    EXPECT_EQ(list->getFrame().top, m);
    EXPECT_EQ(list->getFrame().right, PStudioSetupDialog::kListRight);
    EXPECT_EQ(dialog->getPanes()->getFrame().left, PStudioSetupDialog::kListRight + m);
    EXPECT_EQ(dialog->getPanes()->getFrame().right, W - m);
    const URect ok(W - m - m2, H - m - m1, W - m, H - m);
    URect cancel = ok;
    cancel.offset(-(m2 + m), 0);
    URect resetAll = cancel;
    resetAll.offset(-(m2 + m), 0);
    EXPECT_EQ(dialog->getResetAllButton()->getFrame(), resetAll);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, 0, screen);
        std::vector<UView*> children;
        dialog->getChildren(children);
        for (UView* child : children) {
            if (child == dialog->getDefaultButton())
                continue;
            child->retain();
            dialog->removeChild(child);
            // The running dialog gives the devices list the keyboard focus.
            if (child == list)
                scratch.paintAlone(child, expected, [list](lumetra::UModalDialog& d, UView&) {
                    d.setFocusView(list->getMatrixClient());
                    UController::getController()->setFocusView(list->getMatrixClient());
                });
            else
                scratch.paintAlone(child, expected);
        }
        scratch.paintAlone(scheme->createControl(0, ok, 0, nullptr, "OK"), expected,
                           [](lumetra::UModalDialog& d, UView& view) { d.setDefaultButton(static_cast<UControl*>(&view)); });
    }
    dialog->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "studio-setup-seen");
    expectGolden(shown, LUMETRA_MIDI_VIEWS_TEST_DATA, "studio-setup");
}

}} // namespace
} // namespace lumetra::testing
