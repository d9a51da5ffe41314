// The controller menu setup as the headless window server shows it, against a picture the
// test paints: the dialog background, each list and move button drawn alone at the place
// the margin rules give, and the OK and Cancel buttons the scheme makes at theirs.
#include <gtest/gtest.h>

#include <vector>

#include "editors/midi/PCtrlSetupDialog.h"
#include "editors/midi/tests/CtrlSetupDialogScene.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class CtrlSetupDialogSeen : public DialogSeenTest {};

TEST_F(CtrlSetupDialogSeen, TheListsAndMoveButtonsAtTheirMargins)
{
    const raster::PixelMap shown = showCtrlSetupDialog(screen);
    constexpr int32_t W = PCtrlSetupDialog::kWidth, H = PCtrlSetupDialog::kHeight;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t s = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t b = scheme->getMetric(SchemeMetric::kButtonHeight);
    CmBitSet set = sceneControllerSet();
    auto* dialog = new PCtrlSetupDialog(&set);
    // The lists side by side, the move buttons below each; the lists are cut to whole rows.
    const URect menu = dialog->getInMenuList()->getFrame(), hidden = dialog->getHiddenList()->getFrame();
    EXPECT_EQ((std::vector<int32_t>{menu.left, menu.top, menu.right}), (std::vector<int32_t>{s, s, W / 2 - s / 2}));
    EXPECT_EQ((std::vector<int32_t>{hidden.left, hidden.top, hidden.right}),
              (std::vector<int32_t>{W / 2 - s / 2 + s, s, W - s}));
    EXPECT_LE(menu.bottom, H - 4 * s - 2 * b);
    EXPECT_EQ(dialog->getInMenuList()->getCount(), 3);
    std::vector<UView*> children;
    dialog->getChildren(children);
    std::vector<UView*> alone;
    for (UView* child : children) {
        auto* control = dynamic_cast<UControl*>(child);
        const int32_t tag = control && control->getValue() ? control->getValue()->getTag() : 0;
        if (dynamic_cast<UStringList*>(child) || tag == PCtrlSetupDialog::kToHiddenTag ||
            tag == PCtrlSetupDialog::kToMenuTag) {
            alone.push_back(child);
            if (tag) {
                EXPECT_EQ(child->getFrame().top, H - 3 * s - 2 * b) << tag;
            }
        }
    }
    ASSERT_EQ(alone.size(), 4u);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, PCtrlSetupDialog::kStyle, screen);
        for (UView* view : alone) {
            view->retain();
            dialog->removeChild(view);
            scratch.paintAlone(view, expected);
        }
        scratch.paintOkCancel(expected, W, H);
    }
    dialog->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "ctrl-setup-dialog-seen");
}

}} // namespace
} // namespace lumetra::testing
