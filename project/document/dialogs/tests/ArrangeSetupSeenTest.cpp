// The project setup dialog as the headless window server shows it, against a picture the
// test paints: the dialog background, each group drawn alone at the place the layout
// gives it, and the OK and Cancel buttons the scheme makes at theirs; and against the
// checked-in golden.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/testsupport/GoldenImage.h"
#include "project/document/dialogs/PArrangeSetupDialog.h"
#include "project/document/dialogs/tests/ArrangeSetupScene.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ArrangeSetupSeen : public DialogSeenTest {};

TEST_F(ArrangeSetupSeen, TheThreeGroupsAndTheButtonsWhereTheLayoutPutsThem)
{
    ArrangeSetupScene scene;
    const raster::PixelMap shown = scene.show(screen);

    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);

    auto* dialog = new PArrangeSetupDialog(scene.document());
    std::vector<UView*> children;
    dialog->getChildren(children);
    std::vector<UFrame*> groups;
    for (UView* child : children)
        if (auto* frame = dynamic_cast<UFrame*>(child))
            groups.push_back(frame);
    ASSERT_EQ(groups.size(), 3u);
    // One below the other at the margin, equally wide; two, three and four rows.
    const int32_t rows[3] = {2, 3, 4};
    int32_t top = m;
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        const URect f = groups[i]->getFrame();
        EXPECT_EQ(f.left, m);
        EXPECT_EQ(f.top, top);
        EXPECT_EQ(f.getWidth(), groups[0]->getFrame().getWidth());
        std::vector<UView*> inside;
        groups[i]->getChildren(inside);
        EXPECT_EQ(int32_t(inside.size()), rows[i]);
        top = f.bottom + m;
    }
    const int32_t W = groups[0]->getFrame().right + m, H = groups[2]->getFrame().bottom + m1 + 2 * m;
    ASSERT_EQ(dialog->getWidth(), W);
    ASSERT_EQ(dialog->getHeight(), H);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, PArrangeSetupDialog::kStyle, screen);
        for (UFrame* group : groups) {
            group->retain();
            dialog->removeChild(group);
            scratch.paintAlone(group, expected);
        }
        scratch.paintOkCancel(expected, W, H);
    }
    dialog->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "project-setup-seen");
    expectGolden(shown, LUMETRA_PROJECT_DIALOGS_TEST_DATA, "project-setup");
}

}} // namespace
} // namespace lumetra::testing
