// The crossfade dialog in equal-power mode with its mix strip, as the headless window server
// shows it, against a picture the test paints from the dialog's geometry: every view drawn
// alone where the dialog put it, frames first, the curve editors with the waveforms they draw
// under their curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeMixView.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "audio/fades/editors/tests/CrossFadeDialogScene.h"
#include "framework/presets/UPresetView.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UController.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Takes the view's children away, draws the view alone at its place in the window, then each
// child the same way inside it. The curve editors draw their clip views themselves, and the
// preset panel (a compound control that clips its buttons to its frame) is drawn whole.
void paintParts(UView* view, const UPoint& origin, ScratchDialog& scratch, raster::PixelMap& expected,
                UView* focused)
{
    std::vector<UView*> children;
    if (!dynamic_cast<PFadeCurveEditor*>(view) && !dynamic_cast<UPresetView*>(view))
        view->getChildren(children);
    // The mix strip reads the curve editors' clip views, which go with their scratch
    // dialogs: it is painted first (no two siblings overlap, so the order shows nowhere).
    std::stable_partition(children.begin(), children.end(),
                          [](UView* child) { return dynamic_cast<PFadeMixView*>(child) != nullptr; });
    for (UView* child : children)
        view->removeChild(child);
    const UPoint content(origin.x + view->getBounds().left, origin.y + view->getBounds().top);
    URect at = view->getFrame();
    at.moveTo(origin);
    view->setFrame(at, false);
    // The length field has the dialog's focus, and shows it.
    if (view == focused)
        scratch.paintAlone(view, expected, [](auto& dialog, UView& alone) {
            dialog.setFocusView(&alone);
            UController::getController()->setFocusView(&alone);
        });
    else
        scratch.paintAlone(view, expected);
    for (UView* child : children) {
        const URect place = child->getFrame();
        paintParts(child, UPoint(content.x + place.left, content.y + place.top), scratch, expected, focused);
    }
}

class CrossFadeDialogSeen : public DialogSeenTest {
protected:
    TempFolder folder;
};

TEST_F(CrossFadeDialogSeen, TheEqualPowerCrossfadeDialogIsItsViewsDrawnAloneWhereTheDialogPutThem)
{
    const raster::PixelMap shown = showCrossFadeDialog(folder.path(), screen);

    CrossFadeDialogProject project(folder.path());
    PCrossFadeEditor* dialog = project.openDialog();
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, PCrossFadeEditor::kWindowStyle, screen);
        UView* focused = dialog->getCurvesView()->getLengthControl();
        std::vector<UView*> children;
        dialog->getChildren(children);
        for (UView* child : children) {
            dialog->removeChild(child);
            const URect place = child->getFrame();
            paintParts(child, UPoint(place.left, place.top), scratch, expected, focused);
        }
    }
    dialog->close();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 5000) << "the views show";
    expectGolden(shown, expected, "crossfade-dialog-seen");
}

}} // namespace
} // namespace lumetra::testing
