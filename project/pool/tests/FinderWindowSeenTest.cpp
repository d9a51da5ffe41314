// The media finder window as the headless window server shows it, against a map the test
// paints: the criteria frame with its panel, Start, the disabled Stop and the result table
// each drawn alone in a scratch window at the rect the layout rules give.
#include <gtest/gtest.h>

#include <vector>

#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/pool/PAudioClipFilter.h"
#include "project/pool/PMediaFinder.h"
#include "project/pool/tests/FinderWindowScene.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/PiecesAlone.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class FinderWindowSeen : public WindowTest {};

TEST_F(FinderWindowSeen, TheCriteriaTheButtonsAndTheResultsSitWhereTheLayoutPutsThem)
{
    FinderWindowScene scene;
    ASSERT_TRUE(raster::testFontMode());
    run();
    UFinderWindow* window = scene.finderWindow();
    EXPECT_STREQ(window->getName().text(), "Find media");
    const raster::PixelMap shown = windowContentOf(host, window);
    UFinderView* view = window->getFinderView();

    // The rows: both regions (clip / region) before their clip, then the other clip.
    PMediaFinder* finder = scene.finder();
    ASSERT_EQ(finder->countResults(), 4);
    const char* rows[] = {"Take 1 / Verse", "Take 1 / Chorus", "Take 1", "Room Tone"};
    for (int32_t i = 0; i < 4; ++i) {
        CmStr text;
        ASSERT_TRUE(UMediaFinderDef::getNameText(finder->getResult(i), text));
        EXPECT_STREQ(text.text(), rows[i]);
    }
    EXPECT_EQ(view->getTable()->getRowCount(), 4);

    // The rules: the audio panel is 415 x 120; the option frame holds it with a margin all
    // round and the button column sits right of it; the table fills the rest below.
    const int32_t m0 = UScheme::getCurrentScheme()->getMetric(0), m1 = UScheme::getCurrentScheme()->getMetric(1),
                  m2 = UScheme::getCurrentScheme()->getMetric(2);
    const int32_t panelW = 5 * m0 + 375, panelH = 120;
    const URect frame(m0, m0, m0 + panelW + 2 * m0, m0 + panelH + 2 * m0);
    const URect start(frame.right + m0, m0, frame.right + m0 + m2, m0 + m1);
    const URect stop(start.left, start.bottom + m0, start.right, start.bottom + m0 + m1);
    const URect table(m0, frame.bottom + m0, start.right, view->getHeight() - m0);
    EXPECT_EQ(view->getWidth(), start.right + m0);
    EXPECT_EQ(view->getOptionsView(0)->getFrame(), URect(m0, m0, m0 + panelW, m0 + panelH));
    const std::vector<Piece> pieces = {
        {view->getOptionFrame(), frame},
        {view->getStartButton(), start},
        {view->getStopButton(), stop},
        {view->getTable(), table},
    };
    for (const Piece& piece : pieces) {
        ASSERT_NE(piece.view, nullptr);
        EXPECT_EQ(piece.view->getFrame(), piece.rect) << piece.view->getClassName();
    }
    EXPECT_FALSE(view->getStopButton()->isEnabled());
    EXPECT_EQ(view->getTable()->getStyle() & 0x10000, 0x10000) << "rows drag out";

    UDocWindow* scratch = open<UDocWindow>(window->getFrame(), "alone", window->getStyle());
    raster::PixelMap blank(1, 1, 32);
    const raster::PixelMap expected = paintPiecesAlone(host, scratch, [this] { run(); }, pieces, &blank);
    EXPECT_GT(compareImages(shown, blank, 0).count, 5000) << "the parts show";
    expectGolden(shown, expected, "media-finder-window-seen");
}

}} // namespace
} // namespace lumetra::testing
