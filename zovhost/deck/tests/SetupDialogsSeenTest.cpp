// The deck's expert and record file dialogs as the headless window server shows them,
// against a picture the test paints: the dialog background, each child drawn alone at the
// rect the dialog gives it, and the OK and Cancel buttons the scheme makes at theirs; and
// against the checked-in goldens.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "zovhost/deck/PAudioDevice.h"
#include "zovhost/deck/ZOVRecordDialog.h"
#include "zovhost/deck/ZOVSetupView.h"
#include "zovhost/deck/tests/DeckTestSupport.h"
#include "zovhost/deck/tests/SetupDialogsScene.h"
#include "devices/core/PStudio.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Checks a captured dialog against a picture put together from a second, identical dialog, whose
// children are painted one at a time. A difference points to how the modal run laid out, clipped
// or focused them.
class SetupDialogsSeen : public DialogSeenTest {
protected:
    // The dialog's children of the type, given up to be drawn alone.
    template <class T> static std::vector<T*> childrenOf(::lumetra::UModalDialog& dialog)
    {
        // The matches keep the dialog's child order, and a child of another type is skipped by the
        // failed cast. The pointers are borrowed, with no reference taken.
        std::vector<UView*> children;
        dialog.getChildren(children);
        std::vector<T*> found;
        for (UView* child : children)
            if (auto* typed = dynamic_cast<T*>(child))
                found.push_back(typed);
        return found;
    }
    // `focused` is the child the shown dialog has the focus in, `focusedChild` the view in it
    // that holds the focus.
    void expectPainted(::lumetra::UModalDialog* dialog, const std::vector<UView*>& alone, const raster::PixelMap& shown,
                       uint32_t style, const char* name, UView* focused = nullptr, UView* focusedChild = nullptr)
    {
        // The sizes are asserted before any pixels are compared, and the expected picture is built
        // to the same width and height.
        const int32_t W = dialog->getWidth(), H = dialog->getHeight();
        ASSERT_EQ(shown.width(), W);
        ASSERT_EQ(shown.height(), H);
        raster::PixelMap expected = dialogBackground(W, H);
        {
            // The block ends the scratch dialog before the comparisons run.
            ScratchDialog scratch(host.server(), W, H, style, screen);
            for (UView* view : alone) {
                // Removing a child can drop the parent's reference, so the view is retained first
                // to survive the move. This empties the dialog: callers must finish their layout
                // checks before calling and can only release it afterwards.
                view->retain();
                dialog->removeChild(view);
                if (view == focused)
                    scratch.paintAlone(view, expected, [focusedChild](::lumetra::UModalDialog& scratchDialog, UView&) {
                        // A control may draw differently with the focus, so the state of the shown
                        // dialog is reproduced, both in the scratch dialog and in the controller.
                        scratchDialog.setFocusView(focusedChild);
                        UController::getController()->setFocusView(focusedChild);
                    });
                else
                    scratch.paintAlone(view, expected);
            }
            scratch.paintOkCancel(expected, W, H);
        }
        // More than 1000 pixels must differ from the bare background. Without this, a dialog that
        // drew none of its children could match an equally blank expected picture.
        EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
        expectGolden(shown, expected, (std::string(name) + "-seen").c_str());
        // The stored golden catches what the painted picture cannot: a change in a control's
        // drawing alters the shown and the painted version alike.
        expectGolden(shown, LUMETRA_DECK_TEST_DATA, name);
    }
};

TEST_F(SetupDialogsSeen, TheExpertDialogsGroupAndButtons)
{
    // Runs first because it resets the stored settings, so the second dialog built below reads the
    // same unset options as the captured one.
    const raster::PixelMap shown = showExpertDialog(screen);
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t m1 = scheme->getMetric(SchemeMetric::kButtonHeight);

    auto* dialog = new ZOVExpertOptions(nullptr, nullptr);
    const std::vector<UFrame*> groups = childrenOf<UFrame>(*dialog);
    ASSERT_EQ(groups.size(), 1u);
    const URect group = groups[0]->getFrame();
    EXPECT_EQ((std::vector<int32_t>{group.left, group.top}), (std::vector<int32_t>{m, m}));
    // The dialog is its group with the margins (m, m1 + 2m).
    EXPECT_EQ(dialog->getWidth(), group.right + m);
    // The space under the group holds the button row and two margins. With a group bottom of 200,
    // a button height of 20 and a margin of 8, the height is 200 + 20 + 16 = 236.
    EXPECT_EQ(dialog->getHeight(), group.bottom + m1 + 2 * m);
    // Every control inside the group, one below the other.
    int32_t below = 0;
    // The tags are in order from top to bottom, not in numeric order. `below` carries the previous
    // control's top, so two controls on the same line would fail.
    for (int32_t tag : {1002, 1003, 1000, 1001, 1004, 1006, 1008}) {
        UView* control = dialog->getControl(tag);
        ASSERT_NE(control, nullptr) << tag;
        EXPECT_EQ(control->getParent(), groups[0]) << tag;
        EXPECT_GT(control->getFrame().top, below) << tag;
        below = control->getFrame().top;
    }
    expectPainted(dialog, {groups[0]}, shown, ZOVExpertOptions::kStyle, "expert-dialog");
    dialog->release();
}

TEST_F(SetupDialogsSeen, TheRecordDialogWithTwoNamesEdited)
{
    const raster::PixelMap shown = showRecordDialog(screen);
    // showRecordDialog has already released its own device and dialog, so an identical pair is
    // made here to be inspected and taken apart.
    PAudioDevice* device = makeFourChannelDevice();
    ZOVRecordDialog* dialog = makeEditedRecordDialog(device);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->getRecordName(0), "Input 1");
    EXPECT_STREQ(dialog->getRecordName(1), "Lead Vox");
    EXPECT_STREQ(dialog->getRecordName(2), "Bass DI");
    EXPECT_STREQ(dialog->getRecordName(3), "Input 4");
    EXPECT_EQ(dialog->getRowCount(), 4);
    EXPECT_EQ(dialog->getMatrixView()->getRowCount(), 4);
    expectPainted(dialog, {dialog->getMatrixView()}, shown, ZOVRecordDialog::kStyle, "record-dialog",
                  dialog->getMatrixView(), dialog->getMatrixView()->getMatrixClient());
    // The dialog goes before the device it was built over.
    dialog->release();
    device->release();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SetupPageSeen : public DialogSeenTest {};

TEST_F(SetupPageSeen, ThePageOnTheVirtualDriver)
{
    // Outlives both pages, the captured one and the one built below, since each is made over this
    // deck.
    OpenDeck world;
    ASSERT_TRUE(world.opened);
    const raster::PixelMap shown = showSetupPage(world.get(), screen);

    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    auto* page = new ZOVSetupView(world.get());
    std::vector<UView*> children;
    page->getChildren(children);
    ASSERT_EQ(children.size(), 2u);
    const URect disk = children[0]->getFrame(), driver = children[1]->getFrame();
    // Two groups one below the other, equally wide, the page sized to them.
    EXPECT_EQ((std::vector<int32_t>{disk.left, disk.top}), (std::vector<int32_t>{m, m}));
    // The second group starts one margin under the first. With a margin of 8 and a first group
    // from (8, 8) to (300, 100), it starts at (8, 108), ends at 300 on the right, and the page is
    // 308 wide.
    EXPECT_EQ((std::vector<int32_t>{driver.left, driver.top, driver.right}),
              (std::vector<int32_t>{m, disk.bottom + m, disk.right}));
    EXPECT_EQ(page->getWidth(), disk.right + m);
    EXPECT_EQ(page->getHeight(), driver.bottom + m);
    EXPECT_EQ(children[0], page->getControl(ZOVSetupView::kBufferCountTag)->getParent());
    // Walks the tags as consecutive integers, so a new tag placed between these two must belong to
    // a control in the second group.
    for (int32_t tag = ZOVSetupView::kDriverTag; tag <= ZOVSetupView::kRecordFilesTag; ++tag)
        EXPECT_EQ(page->getControl(tag)->getParent(), children[1]) << tag;
    const int32_t W = page->getWidth(), H = page->getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, ZOVExpertOptions::kStyle, screen);
        for (UView* group : children) {
            // As in expectPainted, the retain keeps the group alive once the page lets it go. The
            // page's size was read before this.
            group->retain();
            page->removeChild(group);
            scratch.paintAlone(group, expected);
        }
    }
    page->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "setup-page-seen");
    expectGolden(shown, LUMETRA_DECK_TEST_DATA, "setup-page");
}

}} // namespace
} // namespace lumetra::testing
