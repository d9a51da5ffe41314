// The page setup dialog as the headless window server shows it, against a picture the
// test paints: the dialog background, and every item drawn alone at its rect (the paper
// menu, the four margin fields showing the default 15 mm in inches with the first
// focused, the unit buttons with inches chosen, the minimum button, OK and Cancel).
#include <gtest/gtest.h>

#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/print/UPageSetupDialog.h"
#include "ui/print/tests/PageSetupScene.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class PageSetupSeen : public DialogSeenTest {
protected:
    PageSetupSeen() { FDefaultPool::resetForTesting(); }
    ~PageSetupSeen() override { FDefaultPool::resetForTesting(); }
};

TEST_F(PageSetupSeen, TheItemsShowAtTheirRectsWithTheDefaultMarginsInInches)
{
    const raster::PixelMap shown = runPageSetupScene(host.server(), screen);
    constexpr int32_t W = 340, H = 220;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, lumetra::UModalDialog::kStyleReturnToDialog, screen);
    const char* papers[] = {"A4", "A4, Landscape", "US Letter", "US Letter, Landscape", nullptr};
    UStringListValue paper(papers);
    scratch.paintAlone(new UOptionMenu(URect(10, 12, 330, 32), 0, &paper, "Paper", 80), expected);
    const char* fields[] = {"Top", "Left", "Bottom", "Right"};
    const char* units[] = {"Inches", "Centimetres", "Millimetres", "Points"};
    UStringValue texts[4];
    UIntValue chosen[4];
    for (int32_t f = 0; f < 4; ++f) {
        texts[f].setString(" 0.591 in");
        scratch.paintAlone(new UTextEdit(URect(10, 48 + 28 * f, 170, 68 + 28 * f), 1, &texts[f], fields[f], 60), expected,
                           [f](lumetra::UModalDialog& dialog, UView& view) {
                               if (f == 0) {
                                   dialog.setFocusView(&view);
                                   UController::getController()->setFocusView(&view);
                               }
                           });
        chosen[f].setValue(f == 0 ? 1 : 0);
        scratch.paintAlone(new URadioButton(URect(190, 48 + 22 * f, 330, 66 + 22 * f), &chosen[f], units[f]), expected);
    }
    scratch.paintAlone(new UTextButton(URect(190, 144, 330, 164), 0, nullptr, "Minimum Margins"), expected);
    // OK and Cancel at the bottom right, OK the default button.
    UScheme& s = currentControlScheme();
    const int32_t m0 = s.getMetric(SchemeMetric::kMargin), m1 = s.getMetric(SchemeMetric::kButtonHeight),
                  m2 = s.getMetric(SchemeMetric::kButtonWidth);
    const URect ok(W - m0 - m2, H - m0 - m1, W - m0, H - m0);
    scratch.paintAlone(s.createControl(0, ok, 0, nullptr, "OK"), expected, [](lumetra::UModalDialog& dialog, UView& view) {
        dialog.setDefaultButton(static_cast<UControl*>(&view));
    });
    URect cancel = ok;
    cancel.offset(-(m2 + m0), 0);
    scratch.paintAlone(s.createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the items show";
    expectGolden(shown, expected, "page-setup-seen");
}

}} // namespace
} // namespace lumetra::testing
