// The "Add Multiple Tracks" dialog as the headless server shows it in test-font mode,
// against a picture painted from its geometry: the dialog's background, the type menu and
// the count box each drawn alone at their rows, OK (the default) and Cancel at the bottom
// right.
#include <gtest/gtest.h>

#include "platform/ui/testsupport/GoldenImage.h"
#include "project/window/PAddMultipleTracksDialog.h"
#include "project/window/tests/AddMultipleTracksScene.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AddMultipleTracksSeen = DialogSeenTest;

// The expected picture starts as a bare dialog background, and each control is drawn alone in a
// scratch dialog and laid onto it. The real dialog is then compared with the sum, so a moved,
// missing or extra control shows as a difference.
TEST_F(AddMultipleTracksSeen, TheTypeMenuAndTheCountAboveTheButtons)
{
    const raster::PixelMap shown = runAddMultipleTracksScene(host.server(), screen);
    const URect frame = PAddMultipleTracksDialog::frame();
    const int32_t W = frame.getWidth(), H = frame.getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    UScheme& scheme = currentControlScheme();
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t buttonHeight = scheme.getMetric(SchemeMetric::kButtonHeight);
    const int32_t buttonWidth = scheme.getMetric(SchemeMetric::kButtonWidth);
    const int32_t h = scheme.getMetric(SchemeMetric::kDataFieldHeight);
    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, PAddMultipleTracksDialog::kStyle, screen);
    {
        auto* menu = new UMenu();
        for (const char* name : {"MIDI", "Audio", "Group Channel"})
            menu->appendItem(name, 0);
        auto* type = new UOptionMenu(PAddMultipleTracksDialog::typeRect(h), 0, menu, "Type Track",
                                     PAddMultipleTracksDialog::kTypeLabelWidth, false);
        // Drops the test's own reference; the option menu still uses the menu when it is painted
        // next.
        menu->release();
        scratch.paintAlone(type, expected);
    }
    scratch.paintAlone(new UValueBox(PAddMultipleTracksDialog::countRect(h), 0, 1, 1, 48, "Count",
                                     PAddMultipleTracksDialog::kCountLabelWidth),
                       expected);
    // The buttons sit one margin in from the bottom right corner. With a margin of 10 and buttons
    // of 80 by 20 in a 250 by 100 dialog, OK spans 160 to 240 and Cancel, shifted left by 90,
    // spans 70 to 150.
    const URect ok(W - m - buttonWidth, H - m - buttonHeight, W - m, H - m);
    scratch.paintAlone(scheme.createControl(0, ok, 0, nullptr, "OK"), expected,
                       [](lumetra::UModalDialog& dialog, UView& view) {
                           // Only OK is the default button, so its picture must be taken in that
                           // state.
                           dialog.setDefaultButton(static_cast<UControl*>(&view));
                       });
    URect cancel = ok;
    cancel.offset(-(buttonWidth + m), 0);
    scratch.paintAlone(scheme.createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    // A blank dialog must not pass, so more than 500 differences from the empty background are
    // required.
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 500) << "the children show";
    expectGolden(shown, expected, "add-multiple-tracks-seen");
}

}} // namespace
} // namespace lumetra::testing
