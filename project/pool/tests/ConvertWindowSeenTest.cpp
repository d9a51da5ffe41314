// The convert options window as the headless window server shows it, against a picture the
// test paints: the dialog background, the format selector and the option menu each drawn
// alone where the margins put them, and OK and Cancel where the scheme puts its buttons.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "model/PPoolImportOptions.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/pool/PAudioFormatSelector.h"
#include "project/pool/PPoolConvertWindow.h"
#include "project/pool/tests/ConvertWindowScene.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ConvertWindowSeen : public DialogSeenTest {
protected:
    ~ConvertWindowSeen() override { FDefaultPool::removeSection(PPoolConvertOptionsDialog::kSection, 0); }
};

TEST_F(ConvertWindowSeen, TheSelectorTheOptionsAndTheButtonsAtTheirMargins)
{
    const raster::PixelMap shown = showConvertWindow(screen);
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(0), m1 = scheme->getMetric(1), m3 = scheme->getMetric(3);

    // A second window over the same choices gives up its parts to be drawn alone.
    PPoolConvertOptionsDialog model;
    auto* window = new PPoolConvertWindow(&model);
    PAudioFormatSelector* selector = window->getSelector();
    UOptionMenu* options = window->getOptionsMenu();
    EXPECT_EQ(selector->getFrame(), URect(m, m, m + 300, m + 120));
    EXPECT_EQ(options->getFrame().left, m);
    EXPECT_EQ(options->getFrame().top, m + 120 + m);
    const int32_t W = 300 + 2 * m, H = m + 120 + m + m3 + 2 * m + m1 + m;
    ASSERT_EQ(window->getWidth(), W);
    ASSERT_EQ(window->getHeight(), H);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, PPoolConvertWindow::kStyleAdded, screen);
        for (UView* part : {static_cast<UView*>(selector), static_cast<UView*>(options)}) {
            part->retain();
            window->removeChild(part);
            scratch.paintAlone(part, expected);
        }
        scratch.paintOkCancel(expected, W, H);
    }
    window->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the parts show";
    expectGolden(shown, expected, "convert-window-seen");
}

}} // namespace
} // namespace lumetra::testing
