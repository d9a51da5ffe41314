// The "Acoustic Stamp" dialog's face: its controls drive the setup (the gain box and slider,
// Reset, the read-outs), the file dialog loads impulses of one and two channels (the channel
// menu comes and goes) and refuses one of 13 s, the display follows the envelope; and the
// dialog with a generated impulse as the headless window server shows it, against a picture
// painted from its views drawn alone and against the checked-in golden.
#include <gtest/gtest.h>

#include <memory>

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/signal/PConvolution.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PConvolutionView.h"
#include "audio/processing/views/tests/ProcessDialogScene.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Holds a live PConvolutionView over a scene process, with scripted file dialogs and alerts in
// place of the real ones. Tests work the controls through their values and read back labels, the
// display, the process and the recorded dialogs.
class ConvolutionView : public ProcessWindowTest {
protected:
    ConvolutionView()
    {
        // The backends are pointers to members of this fixture, so the destructor has to unset
        // them before those members go.
        dialogs::setBackend(&files);
        dialogs::setAlertBackend(&alerts);
        clip = test::Ref<PAudioClip>(sceneClip(folder.path()));
        process = test::Ref<PConvolution>(sceneConvolution(clip.get()));
        // Built in order of dependence: the process on the clip, the setup from the process, the
        // view on the setup.
        setup.reset(static_cast<PConvolutionSetup*>(process->createSetup()));
        view = new PConvolutionView(setup.get());
    }
    ~ConvolutionView() override
    {
        // The view goes first, while the setup it points to still exists; the members are
        // destroyed only after this body.
        view->release();
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    void enter(const char* control, double value)
    {
        UValue* shown = view->getValueOf(control);
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // failure recorded.
        ASSERT_NE(shown, nullptr) << control;
        // Float controls take the number as it is; others take it cut to an integer.
        if (auto* f = dynamic_cast<UFloatValue*>(shown))
            f->changeFloatValue(float(value));
        else
            shown->changeValue(int32_t(value));
    }
    void press(int32_t tag)
    {
        UControl* button = view->getButton(tag);
        ASSERT_NE(button, nullptr);
        // Setting the button's value to its maximum stands for a click, without any mouse events.
        button->getValue()->changeValue(button->getValue()->getMax());
    }
    bool shown(const char* control) const { return (view->getControlOf(control)->getFlags() & UView::kVisible) != 0; }
    std::string impulse(const char* name, int32_t channels, int64_t frames, double rate)
    {
        const std::string path = folder / name;
        // The sample count is frames times channels, for example 4410 * 2 = 8820 for the stereo
        // file, all at a constant 0.1.
        test::writeFloatWave(path, channels, rate, std::vector<float>(size_t(frames * channels), 0.1f));
        return path;
    }

    dialogs::ScriptedDialogs files;
    dialogs::ScriptedAlerts alerts;
    test::Ref<PAudioClip> clip;
    test::Ref<PConvolution> process;
    std::unique_ptr<PConvolutionSetup> setup;
    PConvolutionView* view = nullptr;
};

TEST_F(ConvolutionView, TheControlsShowTheProcessAndDriveTheSetup)
{
    EXPECT_EQ(view->getLabelText(0), "Impulse: Scene Hall.wav");
    EXPECT_EQ(view->getLabelText(1), "Left");
    EXPECT_EQ(view->getLabelText(2), "Right");
    EXPECT_EQ(view->getLabelText(3), "");
    // 22050 frames: 80 % is 400 ms, 10 % is 50 ms.
    EXPECT_EQ(view->getLabelText(4), "400 ms");
    EXPECT_EQ(view->getLabelText(5), "50 ms");
    EXPECT_TRUE(shown("Impulse Channel"));
    EXPECT_EQ(view->getValueOf("Impulse Channel")->getValue(), 2);
    EXPECT_EQ(view->getValueOf("BPF")->getValue(), 70);

    // The slider counts tenths of the gain: -125 sets -12.5. The other way, -12.34 is -123.4
    // tenths and shows as -123.
    enter("Gain Slider", -125);
    EXPECT_FLOAT_EQ(static_cast<UFloatValue*>(view->getValueOf("Gain"))->getFloatValue(), -12.5f);
    enter("Gain", -12.34);
    EXPECT_EQ(view->getValueOf("Gain Slider")->getValue(), -123);
    // The control is in percent, the process holds a fraction and the display keeps the
    // percentage. Half of the 500 ms impulse reads as 250 ms.
    enter("Reverb. Length", 50.0);
    EXPECT_EQ(view->getLabelText(4), "250 ms");
    EXPECT_DOUBLE_EQ(process->getParameters().length, 0.5);
    EXPECT_EQ(view->getDisplay()->getShape().length, 50.0);

    enter("Impulse Channel", 0);
    EXPECT_EQ(view->getDisplay()->getShape().channelMode, 0);
    press(PConvolutionView::kTagReset);
    EXPECT_FLOAT_EQ(static_cast<UFloatValue*>(view->getValueOf("Reverb. Length"))->getFloatValue(), 100.0f);
    EXPECT_FLOAT_EQ(static_cast<UFloatValue*>(view->getValueOf("First Ref. Length"))->getFloatValue(), 5.0f);
    EXPECT_EQ(view->getValueOf("Gain Slider")->getValue(), 0);
    EXPECT_EQ(view->getValueOf("HPF")->getValue(), 100);
    EXPECT_EQ(view->getValueOf("Zoom")->getValue(), 150); // Reset keeps the zoom and the channel
    EXPECT_EQ(view->getValueOf("Impulse Channel")->getValue(), 0);
    // The length is back at 100 %, and 22050 frames at 44100 Hz last 500 ms.
    EXPECT_EQ(view->getLabelText(4), "500 ms");
}

TEST_F(ConvolutionView, TheFileDialogLoadsImpulsesAndRefusesOneTooLong)
{
    // Cleared first, so that the true expected below can only come from the loading.
    PAudioRunState::instance().cancel = false;
    files.choose({impulse("Mono Room.wav", 1, 4410, 44100.0)});
    press(PConvolutionView::kTagLoad);
    EXPECT_TRUE(PAudioRunState::instance().cancel) << "a running preview stops";
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].title, "Load Impulse File");
    EXPECT_EQ(view->getLabelText(0), "Impulse: Mono Room.wav");
    // One channel swaps the Left and Right labels for a single Middle and hides the channel menu.
    EXPECT_EQ(view->getLabelText(3), "Middle");
    EXPECT_EQ(view->getLabelText(1), "");
    EXPECT_FALSE(shown("Impulse Channel"));
    EXPECT_EQ(view->getLabelText(4), "80 ms"); // 80 % of 100 ms

    // The next dialog starts where the last file was.
    files.choose({impulse("Long Hall.wav", 1, 13 * 8000, 8000.0)});
    press(PConvolutionView::kTagLoad);
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests()[1].startFolder, folder.path());
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The maximum duration allowed for impulse is 12 seconds");
    EXPECT_EQ(view->getLabelText(0), "Impulse: Mono Room.wav");
    // The label alone would not show whether the process had taken the refused file, so its own
    // path is checked too.
    test::Ref<FNPath> held(process->getImpulsePath());
    EXPECT_STREQ(held->getName(), "Mono Room.wav");

    files.choose({impulse("Stereo Room.wav", 2, 4410, 44100.0)});
    press(PConvolutionView::kTagLoad);
    // Two channels bring the menu back and clear the Middle label, so the change works in both
    // directions.
    EXPECT_TRUE(shown("Impulse Channel"));
    EXPECT_EQ(view->getLabelText(3), "");
    // Cancelled: nothing changes.
    files.cancel();
    press(PConvolutionView::kTagLoad);
    EXPECT_EQ(view->getLabelText(0), "Impulse: Stereo Room.wav");
    EXPECT_TRUE(view->getButton(PConvolutionView::kTagPlay)->isEnabled()) << "an impulse is loaded";
}

TEST_F(ConvolutionView, TheDisplaysEnvelopeRisesToTheSplitAndFallsToTheLength)
{
    PClipInterpView* display = view->getDisplay();
    const int32_t width = display->getWidth();
    // 30 % at the left edge, full at 10 % of the width, 20 % at 80 %, nothing beyond.
    struct Row {
        int32_t x;
        double level;
    };
    const Row rows[] = {
        {0, 0.3},        {width / 10, 1.0}, {width / 20, 0.65}, {width * 8 / 10 - 1, 0.2}, {width * 8 / 10 + 1, 0.0},
        {width - 1, 0.0}};
    for (const Row& row : rows)
        EXPECT_NEAR(display->envelopeAt(row.x), row.level, 0.02) << row.x;
}

TEST_F(ConvolutionView, TheDialogWithAGeneratedImpulseIsItsViewsDrawnAlone)
{
    const raster::PixelMap shown = showConvolutionDialog(clip.get(), screen);
    // A second setup from the same process, so the expected dialog shares no controls' state with
    // the fixture's view.
    std::unique_ptr<PAudioSetup> fresh(process->createSetup());
    bool result = false;
    PAudioProcessDialogModel model(fresh.get(), process.get(), &result, false);
    model.setTitle("Acoustic Stamp");
    // Goes through the registered makers, so this also checks that the process's name leads to a
    // PConvolutionView.
    UView* face = PAudioProcessDialog::createSetupView(*process, fresh.get());
    ASSERT_NE(dynamic_cast<PConvolutionView*>(face), nullptr);
    auto* dialog = new PAudioProcessDialog(face, model);
    const int32_t W = dialog->getWidth(), H = dialog->getHeight();
    // The pixel comparisons below need equal sizes, so a mismatch ends the test here.
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    const raster::PixelMap expected = paintedFrom(dialog, host.server(), screen);
    // Released while the model and the setup it was built on are still in scope.
    dialog->release();
    // Two empty dialogs would match each other as well, so the picture first has to differ clearly
    // from the bare background.
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 5000) << "the views show";
    // Compared twice: with the views drawn alone, which catches errors in how the window shows
    // them, and with the stored picture, which catches changes that affect both drawings alike.
    expectGolden(shown, expected, "convolution-dialog-seen", 1);
    expectGolden(shown, LUMETRA_PROCESSING_VIEWS_TEST_DATA, "convolution-dialog");
}

}} // namespace
} // namespace lumetra::testing
