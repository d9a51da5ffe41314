// The Pitch Shift dialog as the headless window server shows it, with the Transpose page
// (three voices and their chord's name) and with the Envelope page (the curve over the
// range's sine), against a picture the test paints from the window's geometry (every view
// drawn alone where the window put it, parents first), and against the checked-in goldens.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PQuoravelPitchView.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Model = PAudioProcessDialogModel;

class PitchShiftSeen : public ProcessWindowTest {
protected:
    void expectSeen(int32_t page, const char* golden, int64_t leastDrawn)
    {
        test::Ref<PAudioClip> clip(sceneClip(folder.path()));
        const raster::PixelMap shown = showPitchShiftDialog(clip.get(), page, screen);

        test::Ref<PQuoravelPitchProcess> pitch(scenePitchShift(clip.get(), page));
        std::unique_ptr<PAudioSetup> setup(pitch->createSetup());
        bool result = false;
        Model model(setup.get(), pitch.get(), &result, false);
        model.setTitle("Pitch Shift");
        UView* face = PAudioProcessDialog::createSetupView(*pitch, setup.get());
        auto* view = dynamic_cast<PQuoravelPitchView*>(face);
        ASSERT_NE(view, nullptr);
        if (page == 0) {
            EXPECT_EQ(view->getTransposePage()->countVoices(), 3);
            EXPECT_NE(view->getTransposePage()->getChordText(), "Chord: undefined");
        }
        auto* dialog = new PAudioProcessDialog(face, model);
        const int32_t W = dialog->getWidth(), H = dialog->getHeight();
        ASSERT_EQ(shown.width(), W);
        ASSERT_EQ(shown.height(), H);
        const raster::PixelMap expected = paintedFrom(dialog, host.server(), screen);
        dialog->release();
        EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, leastDrawn) << "the views show";
        // Within one level: the window draws a slider's track one level lighter than the
        // same slider drawn alone (0xdedede against 0xdddddd).
        expectGolden(shown, expected, std::string(golden) + "-seen", 1);
        expectGolden(shown, LUMETRA_PROCESSING_VIEWS_TEST_DATA, golden);
    }
};

TEST_F(PitchShiftSeen, TheTransposePageWithThreeVoicesAndTheirChordIsItsViewsDrawnAlone)
{
    expectSeen(0, "pitch-shift-transpose", 5000);
}

TEST_F(PitchShiftSeen, TheEnvelopePageOverASineIsItsViewsDrawnAlone)
{
    expectSeen(1, "pitch-shift-envelope", 5000);
}

}} // namespace
} // namespace lumetra::testing
