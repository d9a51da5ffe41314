// "Play Impulse" of the "Acoustic Stamp" dialog: the impulse chosen through the file dialog
// plays through the file preview player on the real root graph, so what reaches the master,
// rendered block by block, is the impulse file as sox decodes it, looped, each channel on its
// side; pressing again stops it, and a new impulse stops the old one.
#include "audio/processing/signal/PConvolution.h"
#include "audio/processing/signal/PConvolutionSetup.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/views/PConvolutionView.h"
#include "devices/audio/AOperatorContainer.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/pool/PAudioPreviewController.h"
#include "project/pool/PFilePreview.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "zovhost/player/tests/FilePreviewerFixture.h"

#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class ImpulsePlay : public FilePreviewer {
protected:
    void SetUp() override
    {
        FilePreviewer::SetUp();
        if (IsSkipped())
            return;
        dialogs::setBackend(&files);
        dialogs::setAlertBackend(&alerts);
        source = Ref<PAudioClip>(
            test::floatClip(folder / "Source.wav", 2, 48000.0, std::vector<float>(2 * 4800, 0.25f)));
        process = Ref<PConvolution>(new PConvolution);
        process->setSource(source.get());
        process->setStart(0);
        process->setLength(4800);
        setup.reset(static_cast<PConvolutionSetup*>(process->createSetup()));
        view = new PConvolutionView(setup.get());
    }
    void TearDown() override
    {
        if (view)
            view->release(); // its player stops and leaves the graph
        view = nullptr;
        setup.reset();
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        FilePreviewer::TearDown();
    }
    void press(int32_t tag)
    {
        UControl* button = view->getButton(tag);
        ASSERT_NE(button, nullptr);
        button->getValue()->changeValue(button->getValue()->getMax());
    }
    PAudioFilePreviewer* previewer() const
    {
        return dynamic_cast<PAudioFilePreviewer*>(view->getPlayer()->getController()->getPreviewer());
    }

    dialogs::ScriptedDialogs files;
    dialogs::ScriptedAlerts alerts;
    Ref<PAudioClip> source;
    Ref<PConvolution> process;
    std::unique_ptr<PConvolutionSetup> setup;
    PConvolutionView* view = nullptr;
};

TEST_F(ImpulsePlay, TheLoadedImpulseIsHeardOnTheMasterAsItsFileHolds)
{
    UControl* button = view->getButton(PConvolutionView::kTagPlay);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled()) << "no impulse yet";
    EXPECT_FALSE(view->playImpulse());
    ASSERT_NE(previewer(), nullptr) << "the player is the file previewer";

    // Two channels of their own (440 Hz left, 1 kHz right), 16 bits, 300 frames.
    const std::string hall = folder / "Hall Ä.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 2 -b 16 '" + hall + "' synth 300s sine 440 sine 1000 gain -3"));
    const std::vector<float> decoded = soxFloats(folder, hall);
    ASSERT_EQ(decoded.size(), 600u);
    files.choose({hall});
    press(PConvolutionView::kTagLoad);
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_TRUE(button->isEnabled());

    previewer()->setVolume(1.0);
    press(PConvolutionView::kTagPlay);
    ASSERT_TRUE(view->isPlayingImpulse());
    EXPECT_NE(rootContainer()->findOperator("AFileRenderer"), nullptr);
    // 640 frames: the 300 of the file, again, and 40 of a third pass.
    play(*previewer(), 10);
    ASSERT_EQ(capture.channel[0].size(), 640u);
    expectLooped(capture.channel[0], decoded, 2, 0, 1.0f);
    expectLooped(capture.channel[1], decoded, 2, 1, 1.0f);

    // Pressed again: it stops and the renderer leaves the graph.
    press(PConvolutionView::kTagPlay);
    EXPECT_FALSE(view->isPlayingImpulse());
    EXPECT_EQ(rootContainer()->findOperator("AFileRenderer"), nullptr);

    // Playing, then a new impulse: the old one stops; the new one plays from its start.
    EXPECT_TRUE(view->playImpulse());
    const std::string room = folder / "Room.wav";
    ASSERT_TRUE(runSox("-n -r 48000 -c 1 -b 16 '" + room + "' synth 200s sine 300 gain -6"));
    const std::vector<float> mono = soxFloats(folder, room);
    files.choose({room});
    press(PConvolutionView::kTagLoad);
    EXPECT_FALSE(view->isPlayingImpulse());
    EXPECT_EQ(rootContainer()->findOperator("AFileRenderer"), nullptr);
    capture.channel[0].clear();
    capture.channel[1].clear();
    previewer()->setVolume(1.0);
    ASSERT_TRUE(view->playImpulse());
    play(*previewer(), 4);
    ASSERT_EQ(capture.channel[0].size(), 256u);
    expectLooped(capture.channel[0], mono, 1, 0, 1.0f);
    EXPECT_EQ(capture.channel[0], capture.channel[1]) << "a mono impulse on both sides";
}

}} // namespace
} // namespace lumetra::testing
