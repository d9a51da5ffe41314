// Every process dialog with value boxes, as its window lays it out, in the test font and in
// the fonts the program draws with: each box's label stands clear of the box's arrows and
// lies whole inside the views that hold it, "More..." opened where the dialog has it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioSetup.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "audio/processing/signal/PConvolution.h"
#include "platform/raster/Fonts.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/ValueBoxLabels.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Model = PAudioProcessDialogModel;

class ValueBoxLabels : public ProcessWindowTest {};

// The faults of the work's dialog as laid out in the current fonts.
std::vector<std::string> faultsOf(PAudioWork& work)
{
    // The setup and the result flag are declared before the model, which is given pointers to
    // both, so the locals' reverse order of destruction ends the model first.
    std::unique_ptr<PAudioSetup> setup(work.createSetup());
    bool result = false;
    Model model(setup.get(), &work, &result, false);
    CmStr title;
    work.getTitle(title);
    model.setTitle(title.isEmpty() ? "Process" : title.text());
    UView* face = PAudioProcessDialog::createSetupView(work, setup.get());
    // This function returns a value, where gtest's ASSERT_NE cannot be used. EXPECT_NE records the
    // failure, and the return below keeps a null view out of the dialog; the empty list then adds
    // no second failure at the caller.
    EXPECT_NE(face, nullptr) << work.getClassName() << " has no setup view";
    if (!face)
        return {};
    auto* dialog = new PAudioProcessDialog(face, model);
    // The control is set to its maximum before the labels are measured, so that the boxes it opens
    // are checked as well. A dialog without the tag is measured as it stands.
    if (UControl* more = dialog->getControl(Model::kTagMore))
        more->getValue()->changeValue(more->getValue()->getMax());
    std::vector<std::string> faults = valueBoxLabelFaults(dialog);
    // The faults are strings of their own, so the list outlives the dialog.
    dialog->release();
    return faults;
}

TEST_F(ValueBoxLabels, EveryProcessDialogsLabelsStandClearOfTheArrowsInsideTheWindow)
{
    // The makers below capture the clip by reference and run later, so it has to stay in scope
    // until the last row is done.
    test::Ref<PAudioClip> clip(sceneClip(folder.path()));
    const struct Row {
        const char* name;
        std::function<PAudioWork*()> make; // one reference for the caller
    } rows[] = {
        {"Gain",
         [&]() -> PAudioWork* {
             auto* gain = new PGain;
             gain->setSource(clip.get());
             gain->setLength(88200);
             return gain;
         }},
        {"Time Stretch",
         [&]() -> PAudioWork* {
             auto* stretch = new PQuoravelTimeProcess;
             stretch->setFactor(1.2f);
             stretch->setSource(clip.get());
             stretch->setLength(88200);
             return stretch;
         }},
        {"Pitch Shift transpose", [&]() -> PAudioWork* { return scenePitchShift(clip.get(), 0); }},
        {"Pitch Shift envelope", [&]() -> PAudioWork* { return scenePitchShift(clip.get(), 1); }},
        {"Acoustic Stamp", [&]() -> PAudioWork* { return sceneConvolution(clip.get()); }},
        {"Echo", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::echo); }},
        {"Phase Reverse", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::phase); }},
        {"Stereo", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::stereo); }},
        {"Noise Gate", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::gate); }},
        {"Merge Clipboard", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::merge); }},
        {"Detect Silence", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::detection); }},
        {"Fade In", [&]() -> PAudioWork* { return sceneShaping(clip.get(), ShapingScene::fadeIn); }},
    };
    // The font mode is shared beyond this test, so its state is kept here and put back after the
    // loops. EXPECT_EQ does not leave the function, so a row with faults still reaches that line.
    const bool wasTestFont = raster::testFontMode();
    // Twelve rows in two font modes make 24 dialogs; the first round, with false, turns the test
    // font on.
    for (bool programFonts : {false, true}) {
        raster::setTestFontMode(!programFonts);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (programFonts ? " in the program's fonts" : " in the test font"));
            test::Ref<PAudioWork> work(row.make());
            // Comparing with an empty list, rather than testing for emptiness, makes gtest print
            // the fault texts when it fails.
            EXPECT_EQ(faultsOf(*work), std::vector<std::string>{});
        }
    }
    raster::setTestFontMode(wasTestFont);
}

}} // namespace
} // namespace lumetra::testing
