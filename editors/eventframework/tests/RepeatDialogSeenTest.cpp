// The repeat dialog as the headless server shows it in test-font mode: the dialog is
// 5·m0 + 3·m2 wide and 135 high, its frame with the count and the shared-copies box draws
// inside the frame's rect and nothing outside it but the buttons' row; then the whole
// dialog against its golden.

#include <gtest/gtest.h>

#include <functional>

#include "editors/eventframework/PParamDialog.h"
#include "editors/eventframework/tests/RepeatDialogScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class RepeatDialogSeen : public WindowTest {
protected:
    RepeatDialogSeen()
    {
        raster::setTestFontMode(true);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
    }
    ~RepeatDialogSeen() override
    {
        UScheme::resetSchemes();
        raster::setTestFontMode(false);
    }
};

TEST_F(RepeatDialogSeen, TheCountAndSharedCopiesInTheirFrame)
{
    const raster::PixelMap shown = runRepeatScene(host.server(), [this] {
        host.server().flush();
        const raster::PixelMap& all = host.server().composite();
        raster::PixelMap copy(all.width(), all.height(), 32);
        raster::copyBits(all, copy, all.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
        return copy;
    });
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m0 = scheme->getMetric(0), m1 = scheme->getMetric(1), m2 = scheme->getMetric(2);
    ASSERT_EQ(shown.width(), 5 * m0 + 3 * m2);
    ASSERT_EQ(shown.height(), PParamDialog::kRepeatHeight);
    // Between the frame's bottom and the buttons' row, and left of the frame, lies only the
    // dialog's background.
    const uint32_t background = shown.color(1, 1).packed();
    const int32_t frameBottom = PParamDialog::kRepeatHeight - m1 - 2 * m0;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < m0 - 1; ++x)
            EXPECT_EQ(shown.color(x, y).packed(), background) << x << ", " << y;
    for (int32_t x = 0; x < shown.width(); ++x)
        EXPECT_EQ(shown.color(x, frameBottom + 1).packed(), background) << x;
    int32_t inked = 0;
    for (int32_t y = m0 + 1; y < frameBottom - 1; ++y)
        for (int32_t x = m0 + 1; x < shown.width() - m0 - 1; ++x)
            inked += shown.color(x, y).packed() != background;
    EXPECT_GT(inked, 0) << "the count and the check box draw inside the frame";
    expectGolden(shown, LUMETRA_EVENTFRAMEWORK_TEST_DATA, "repeat-dialog-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
