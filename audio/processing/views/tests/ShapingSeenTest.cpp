// The shaping processes' dialogs (echo, phase reverse, stereo functions, noise gate, merge
// clipboard, silence detection and the fade-in's curve editor) as the headless window server
// shows them, against a picture the test paints from the window's geometry (every view
// drawn alone where the window put it, parents first), and against the checked-in goldens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Model = PAudioProcessDialogModel;

class ShapingSeen : public ProcessWindowTest {};

TEST_F(ShapingSeen, EachShapingDialogIsItsViewsDrawnAloneWhereTheWindowPutThem)
{
    const struct {
        ShapingScene scene;
        const char* viewClass;
        int64_t leastDrawn;
    } rows[] = {
        {ShapingScene::echo, "PEchoView", 3000},        {ShapingScene::phase, "PPhaseView", 500},
        {ShapingScene::stereo, "PStereoView", 500},     {ShapingScene::gate, "PNoiseGateView", 1500},
        {ShapingScene::merge, "PMergeView", 1500},      {ShapingScene::detection, "PEvtDetectionView", 5000},
        {ShapingScene::fadeIn, "PFadeEditView", 5000},
    };
    for (const auto& row : rows) {
        const std::string golden = shapingSceneName(row.scene);
        SCOPED_TRACE(golden);
        test::Ref<PAudioClip> clip(sceneClip(folder.path()));
        const raster::PixelMap shown = showShapingDialog(clip.get(), row.scene, screen);

        test::Ref<PAudioWork> work(sceneShaping(clip.get(), row.scene));
        std::unique_ptr<PAudioSetup> setup(work->createSetup());
        bool result = false;
        Model model(setup.get(), work.get(), &result, false);
        CmStr title;
        work->getTitle(title);
        model.setTitle(title.text());
        UView* face = PAudioProcessDialog::createSetupView(*work, setup.get());
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->isA(row.viewClass)) << face->getClassName();
        auto* dialog = new PAudioProcessDialog(face, model);
        const int32_t W = dialog->getWidth(), H = dialog->getHeight();
        ASSERT_EQ(shown.width(), W);
        ASSERT_EQ(shown.height(), H);
        const raster::PixelMap expected = paintedFrom(dialog, host.server(), screen);
        dialog->release();
        EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, row.leastDrawn) << "the views show";
        if (row.scene == ShapingScene::fadeIn) {
            // The curve panel's preset view lets its lower button reach one row past its own
            // frame, which the window clips and the view drawn alone does not: nothing but
            // that row may differ.
            const ImageDifference difference = compareImages(shown, expected, 1);
            EXPECT_LE(difference.count, 100) << "first at " << difference.firstX << ", " << difference.firstY;
        } else {
            // Within one level, as the other dialogs: a slider's track in the window is one
            // level lighter than the same slider drawn alone.
            expectGolden(shown, expected, golden + "-seen", 1);
        }
        expectGolden(shown, LUMETRA_PROCESSING_VIEWS_TEST_DATA, golden.c_str());
    }
}

}} // namespace
} // namespace lumetra::testing
