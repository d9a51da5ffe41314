// A plug-in's described dialog as the headless window server shows it, compared with a
// picture the test paints: the dialog background, the knob over the plug-in's value at
// the margin, and OK (the default) and Cancel at the bottom right, each drawn alone in a
// scratch dialog at the rect the dialog's sizing gives.
#include <gtest/gtest.h>

#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/PlugDialogScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t m = 8, b = 24, kButtonWidth = 80;

class PlugDialogSeen : public DialogSeenTest {
protected:
    ~PlugDialogSeen() override { UIWizard::resetForTests(); }
};

TEST_F(PlugDialogSeen, APluginsDialogWithAKnobAndOkCancel)
{
    const raster::PixelMap shown = runPlugDialogScene(host.server(), screen);
    // The view at (m, m); below it 2m, the button row and m.
    const int32_t W = 2 * m + kPlugDialogContent.getWidth(), H = b + 4 * m + kPlugDialogContent.getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, 0, screen);
    URect knobRect = kPlugDialogKnob;
    knobRect.offset(m, m);
    UIntValue value(0, 4);
    value.setValue(kPlugDialogValue);
    scratch.paintAlone(new UKnob(knobRect, 0, &value), expected);
    UScheme* scheme = UScheme::getDefaultScheme();
    const URect ok(W - m - kButtonWidth, H - m - b, W - m, H - m);
    scratch.paintAlone(scheme->createControl(0, ok, 0, nullptr, "OK"), expected,
                       [](lumetra::UModalDialog& dialog, UView& view) {
                           dialog.setDefaultButton(static_cast<UControl*>(&view));
                       });
    URect cancel = ok;
    cancel.offset(-(kButtonWidth + m), 0);
    scratch.paintAlone(scheme->createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 500) << "the children show";
    expectGolden(shown, expected, "plug-dialog-seen");
}

}} // namespace
} // namespace lumetra::testing
