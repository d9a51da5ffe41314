// The metronome setup as the headless window server shows it, against a picture the test
// paints: the dialog background, the program's template built alone over a controller of
// the same settings at the top left, and OK (the default) and Cancel at the right of the
// button row; and against the checked-in golden.
#include <gtest/gtest.h>

#include "devices/midi/views/TMetronomeDialog.h"
#include "devices/midi/views/tests/MetronomeDialogScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class MetronomeDialogSeen : public DialogSeenTest {};

TEST_F(MetronomeDialogSeen, TheTemplateAndTheButtonRowAtTheirMargins)
{
    MetronomeDialogStudio studio;
    const raster::PixelMap shown = showMetronomeDialog(host.server(), screen);

    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t m2 = scheme->getMetric(SchemeMetric::kButtonWidth);
    auto* controller = new TMetronomeDialog();
    UView* content = UIWizard::instance().createView(TMetronomeDialog::kTemplateName, controller);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->getFrame(), URect(0, 0, 430, 300));
    // The content with the margin right, the button row below it.
    const int32_t W = 430 + m, H = 300 + m + m1 + 2 * m;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, TMetronomeDialog::kDialogFlags, screen);
        scratch.paintAlone(content, expected);
        const URect ok(W - m - m2, H - m - m1, W - m, H - m);
        URect cancel = ok;
        cancel.offset(-(m2 + m), 0);
        scratch.paintAlone(scheme->createControl(0, ok, 0, nullptr, "OK"), expected,
                           [](lumetra::UModalDialog& dialog, UView& view) {
                               dialog.setDefaultButton(static_cast<UControl*>(&view));
                           });
        scratch.paintAlone(scheme->createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    }
    controller->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "metronome-dialog-seen");
    expectGolden(shown, LUMETRA_MIDI_VIEWS_TEST_DATA, "metronome-dialog");
}

}} // namespace
} // namespace lumetra::testing
