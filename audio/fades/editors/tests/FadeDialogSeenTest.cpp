// The fade-in dialog over a clip's waveform, the unscaled audio under the scaled one, as the
// headless window server shows it, against a picture the test paints from the dialog's
// geometry: every view drawn alone where the dialog put it, frames first, and the curve
// editor with the waveform it draws under the curve.
#include <gtest/gtest.h>

#include <vector>

#include "audio/fades/editors/PFadeCurveEditor.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "audio/fades/editors/tests/FadeDialogScene.h"
#include "framework/presets/UPresetView.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Takes the view's children away, draws the view alone at its place in the window, then each
// child the same way inside it. The curve editor draws its clip view itself, and the preset
// panel (the presets' own compound control, which clips its buttons to its frame) is drawn
// whole.
void paintParts(UView* view, const UPoint& origin, ScratchDialog& scratch, raster::PixelMap& expected)
{
    std::vector<UView*> children;
    if (!dynamic_cast<PFadeCurveEditor*>(view) && !dynamic_cast<UPresetView*>(view))
        view->getChildren(children);
    for (UView* child : children)
        view->removeChild(child);
    const UPoint content(origin.x + view->getBounds().left, origin.y + view->getBounds().top);
    URect at = view->getFrame();
    at.moveTo(origin);
    view->setFrame(at, false);
    scratch.paintAlone(view, expected);
    for (UView* child : children) {
        const URect place = child->getFrame();
        paintParts(child, UPoint(content.x + place.left, content.y + place.top), scratch, expected);
    }
}

class FadeDialogSeen : public DialogSeenTest {
protected:
    TempFolder folder;
};

TEST_F(FadeDialogSeen, TheFadeDialogIsItsViewsDrawnAloneWhereTheDialogPutThem)
{
    const raster::PixelMap shown = showFadeDialog(folder.path(), screen);

    FadeDialogProject project(folder.path());
    PFadeEditor* dialog = project.openDialog();
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    raster::PixelMap expected = dialogBackground(W, H);
    {
        ScratchDialog scratch(host.server(), W, H, PFadeEditor::kWindowStyle, screen);
        std::vector<UView*> children;
        dialog->getChildren(children);
        for (UView* child : children) {
            dialog->removeChild(child);
            const URect place = child->getFrame();
            paintParts(child, UPoint(place.left, place.top), scratch, expected);
        }
    }
    dialog->close();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 5000) << "the views show";
    expectGolden(shown, expected, "fade-dialog-seen");
}

}} // namespace
} // namespace lumetra::testing
