// The Gain dialog, expanded, and the Time Stretch dialog as the headless window server shows
// them, against a picture the test paints from the window's geometry (every view of it drawn
// alone at the place the window gave it, frames first), and against the checked-in goldens.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PLevelSetupViews.h"
#include "audio/processing/views/PQuoravelTimeView.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Model = PAudioProcessDialogModel;

// The qualified call is needed: inside the class the plain name finds this one-argument member and
// hides the free function of the same name.
class ProcessDialogSeen : public ProcessWindowTest {
protected:
    // A second window over the same work gives up its views to be drawn alone.
    raster::PixelMap paintedFrom(PAudioProcessDialog* dialog) { return testing::paintedFrom(dialog, host.server(), screen); }
};

// Two dialogs are needed, since the captured one is gone when showGainDialog returns and
// paintedFrom empties the one it is given. The second is put together by hand from a process with
// the same settings.
TEST_F(ProcessDialogSeen, TheGainDialogExpandedIsItsViewsDrawnAloneWhereTheWindowPutThem)
{
    test::Ref<PAudioClip> clip(sceneClip(folder.path()));
    const raster::PixelMap shown = showGainDialog(clip.get(), screen);

    // These values must match those in showGainDialog, or the two pictures differ for reasons
    // unrelated to drawing.
    test::Ref<PGain> gain(new PGain);
    gain->setFactor(std::pow(10.0, -6.0 / 20.0));
    gain->setSource(clip.get());
    gain->setLength(88200);
    // The setup, the result and the model are locals that the dialog works with, so the dialog is
    // released before they go out of scope.
    PGainSetup setup(gain.get());
    bool result = false;
    Model model(&setup, gain.get(), &result, false);
    model.setTitle("Gain");
    auto* dialog = new PAudioProcessDialog(new PGainView(&setup), model);
    // Expanded in the same way as the captured dialog, and before the size is read, because the
    // options add to the window.
    UControl* more = dialog->getControl(Model::kTagMore);
    more->getValue()->changeValue(more->getValue()->getMax());
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    // A size mismatch stops the test before any pixels are compared; this also catches the 1 by 1
    // placeholder of a run that captured nothing.
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    // Shows that the expansion took place. It has to come before paintedFrom, which takes the
    // views out of the dialog.
    ASSERT_EQ(dialog->getOptionsPanel()->getParent(), dialog->getMainContainer());
    const raster::PixelMap expected = paintedFrom(dialog);
    dialog->release();
    // Two blank windows would also match each other, so the capture must differ from the bare
    // background in more than 2000 pixels.
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 2000) << "the views show";
    expectGolden(shown, expected, "gain-dialog-seen");
    expectGolden(shown, LUMETRA_PROCESSING_VIEWS_TEST_DATA, "gain-dialog");
}

TEST_F(ProcessDialogSeen, TheTimeStretchDialogIsItsViewsDrawnAloneWhereTheWindowPutThem)
{
    test::Ref<PAudioClip> clip(sceneClip(folder.path()));
    const raster::PixelMap shown = showTimeStretchDialog(clip.get(), screen);

    test::Ref<PQuoravelTimeProcess> stretch(new PQuoravelTimeProcess);
    stretch->setFactor(1.2f);
    stretch->setSource(clip.get());
    stretch->setLength(88200);
    // The process makes its own setup here, and the test owns it; the pointer outlives the dialog
    // released below.
    std::unique_ptr<PAudioSetup> setup(stretch->createSetup());
    bool result = false;
    Model model(setup.get(), stretch.get(), &result, false);
    model.setTitle("Time Stretch");
    UView* face = PAudioProcessDialog::createSetupView(*stretch, setup.get());
    // Checks that the view chosen for this process is the time stretch one, before a dialog is
    // built around it.
    ASSERT_NE(dynamic_cast<PQuoravelTimeView*>(face), nullptr);
    auto* dialog = new PAudioProcessDialog(face, model);
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    EXPECT_GE(W, PQuoravelTimeView::kWidth);
    const raster::PixelMap expected = paintedFrom(dialog);
    dialog->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 5000) << "the views show";
    expectGolden(shown, expected, "time-stretch-dialog-seen");
    expectGolden(shown, LUMETRA_PROCESSING_VIEWS_TEST_DATA, "time-stretch-dialog");
}

}} // namespace
} // namespace lumetra::testing
