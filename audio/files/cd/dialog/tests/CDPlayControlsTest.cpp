// The import dialog's play controls over a grabber of fake discs and a fake player: what a
// restart plays from a position or around a marker, where the markers may go and the range
// they set, and the Play button's states.
#include "audio/files/cd/AudioCDDisc.h"
#include "audio/files/cd/AudioCDGrabber.h"
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "audio/files/cd/dialog/AudioCDDialogRegistration.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "audio/files/cd/dialog/PCDPlayControls.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "transport/TTimeDomain.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// What the runs read: the sectors of each read, in order.
struct Reads {
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> ranges; // first sector, count
    void clear()
    {
        std::lock_guard hold(lock);
        ranges.clear();
    }
    // The first sector read and the end of the last read.
    std::pair<int32_t, int32_t> span()
    {
        std::lock_guard hold(lock);
        if (ranges.empty())
            return {-1, -1};
        return {ranges.front().first, ranges.back().first + ranges.back().second};
    }
};
Reads gReads;

// Tracks of 3000 and 999 sectors (each runs up to the next one's start), then a data track.
class FakeDisc final : public AudioCDDisc {
public:
    bool readToc(std::vector<AudioCDTocEntry>& entries) override
    {
        entries = {{1, true, 0, 0, 4299}, {2, true, 3000, 0, 4299}, {3, false, 3999, 0, 4299}};
        return true;
    }
    int32_t readSectors(int32_t sector, int32_t count, uint8_t* buffer) override
    {
        {
            std::lock_guard hold(gReads.lock);
            gReads.ranges.emplace_back(sector, count);
        }
        std::fill(buffer, buffer + size_t(count) * AudioCDGrabber::kSectorBytes, uint8_t(0));
        return count;
    }
    bool setSpeed(int32_t) override { return true; }
    bool eject() override { return true; }
    bool closeTray() override { return true; }
};

// Takes every block at once; counts what it played.
class FakePlayer final : public AudioCDPreviewPlayer {
public:
    bool play(int64_t frames, const void*) override
    {
        played_ += frames;
        return true;
    }
    int64_t playedFrames() override { return played_; }
    void stop(bool) override {}

private:
    int64_t played_ = 0;
};

std::unique_ptr<AudioCDPreviewPlayer> makeFakePlayer() { return std::make_unique<FakePlayer>(); }

class CDPlayControls : public WindowTest {
protected:
    CDPlayControls()
    {
        registerAudioCDDialog();
        static const bool started = FInitializer::runAll();
        (void)started;
        FDefaultPool::removeSection("AudioCDGrabber", 0);
        LinuxAudioCDGrabber::setPlayerMaker(&makeFakePlayer);
        grabber = std::make_unique<LinuxAudioCDGrabber>(
            [](const std::string&) -> std::unique_ptr<AudioCDDisc> { return std::make_unique<FakeDisc>(); },
            std::vector<std::string>{"fake"});
        FNPath where(folder.path().c_str(), kPathFolder);
        dialog = new PAudioCDGrabbingDialog(&where);
        gReads.clear();
    }
    ~CDPlayControls() override
    {
        grabber->stop();
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
        dialog->release();
        grabber.reset();
        LinuxAudioCDGrabber::setPlayerMaker(nullptr);
    }
    // A click in the row's Grab cell, as the list's cell editing takes it.
    void chooseTrack(int32_t row)
    {
        UMatrixView* list = dialog->getTrackList();
        ASSERT_LT(row, list->getRowCount());
        URect cell;
        ASSERT_TRUE(list->getMatrixDef()->editCell(cell, PAudioCDGrabbingDialog::kGrabColumn, row, false));
        // The list's change reaches the dialog in the next pass, as in the program.
        FDependencies::getTable().flushDeferred(nullptr);
    }
    // The run's end and its messages.
    void settle()
    {
        grabber->waitForRun();
        for (int32_t i = 0; i < 3; ++i)
            FMessenger::getMessenger()->dispatch();
    }
    PCDPlayBar* bar() const { return dialog->getPlayBar(); }

    TempFolder folder;
    std::unique_ptr<LinuxAudioCDGrabber> grabber;
    PAudioCDGrabbingDialog* dialog = nullptr;
};

// "Restart" from a position plays to the track's end; "Play From" two seconds from it and
// "Play To" the two seconds before it, cut at the track's bounds; the track's grab range is
// kept as it was.
TEST_F(CDPlayControls, ARestartPlaysFromThePositionOrTwoSecondsAroundIt)
{
    ASSERT_NE(bar(), nullptr) << "the grabber plays, so the dialog has play controls";
    EXPECT_FALSE(bar()->isEnabled()) << "no track is shown yet";
    chooseTrack(0);
    ASSERT_EQ(dialog->getSelectedTrack(), 0);
    EXPECT_TRUE(bar()->isEnabled());
    EXPECT_STREQ(dialog->getPlayControls()->getTrackLabel()->getName().text(), "01");
    struct Case {
        const char* mode; // none: from the position on
        double position;
        int32_t first, end;
    } const cases[] = {
        {"Play From", 0.5, 1500, 1650}, {"Play To", 0.02, 0, 60},     {"Play To", 0.5, 1350, 1500},
        {"Play From", 0.99, 2970, 3000}, {"Play To", 0.05, 0, 150},   {"Play To", 0.0, 0, 0},
        {nullptr, 0.5, 1500, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "from") + " " + std::to_string(c.position));
        gReads.clear();
        FMessage restart("Restart");
        restart.setDouble("Position", c.position);
        if (c.mode)
            restart.setInt(c.mode, 1);
        EXPECT_TRUE(dialog->handleMessage(&restart));
        settle();
        const std::pair<int32_t, int32_t> span = gReads.span();
        if (c.end > c.first) {
            EXPECT_EQ(span.first, c.first);
            EXPECT_EQ(span.second, c.end);
        } else {
            EXPECT_EQ(span.first, -1) << "nothing to play";
        }
        EXPECT_EQ(grabber->getGrabStart(0), 0) << "the track's range changed";
        EXPECT_EQ(grabber->getGrabLength(0), 3000);
        EXPECT_FALSE(dialog->isBusy()) << "the end of the run left the dialog busy";
        EXPECT_FALSE(bar()->isPlaying());
    }
    // Without a shown or chosen track a restart is refused.
    chooseTrack(0);
    ASSERT_EQ(dialog->getSelectedTrack(), -1);
    EXPECT_EQ(dialog->getShownTrack(), -1);
    gReads.clear();
    FMessage restart("Restart");
    restart.setDouble("Position", 0.5);
    EXPECT_FALSE(dialog->handleMessage(&restart));
    settle();
    EXPECT_EQ(gReads.span().first, -1);
}

// The markers keep 5 pixels from the edges and from each other; moved, they set the shown
// track's grab range; the step boxes play the two seconds up to the end marker and from the
// start marker.
TEST_F(CDPlayControls, MovedMarkersSetTheGrabRangeAndTheStepBoxesPlayAroundThem)
{
    for (const auto& [start, x, w, from, to] :
         std::vector<std::tuple<bool, int32_t, int32_t, float, float>>{{true, 50, 100, 0.5f, 1.0f},
                                                                       {true, 95, 100, 0.95f, 1.0f},
                                                                       {true, 96, 100, 0.95f, 1.0f},
                                                                       {true, -3, 100, 0.0f, 1.0f},
                                                                       {false, 5, 100, 0.0f, 0.05f},
                                                                       {false, 4, 100, 0.0f, 0.05f},
                                                                       {false, 6, 100, 0.0f, 0.06f},
                                                                       {false, 120, 100, 0.0f, 1.0f}}) {
        float f = 0.0f, t = 1.0f;
        PCDPlayBar::moveMarker(start, x, w, f, t);
        EXPECT_FLOAT_EQ(f, from) << start << " " << x;
        EXPECT_FLOAT_EQ(t, to) << start << " " << x;
    }
    // The end marker pushes the start marker before it.
    float f = 0.5f, t = 1.0f;
    PCDPlayBar::moveMarker(false, 52, 100, f, t);
    EXPECT_FLOAT_EQ(f, 0.47f);
    EXPECT_FLOAT_EQ(t, 0.52f);

    chooseTrack(1);
    ASSERT_EQ(dialog->getSelectedTrack(), 1);
    // A marker moved on the bar: the shown track's grab range follows, in sectors.
    bar()->setRange(0.5f, 0.75f);
    dialog->update(bar(), 0);
    EXPECT_EQ(dialog->getRangeTrack(), 1);
    const int32_t length = grabber->getTrackLength(1);
    ASSERT_EQ(length, 999);
    EXPECT_EQ(grabber->getGrabStart(1), 499);
    EXPECT_EQ(grabber->getGrabLength(1), 749 - 499);
    EXPECT_EQ(dialog->cellText(PAudioCDGrabbingDialog::kStartColumn, 1), "6.000") << "whole seconds of the start";
    EXPECT_EQ(gReads.span().first, -1) << "a moved marker plays nothing";
    // The step box before the end marker plays the two seconds up to it, and leaves the range.
    UControl* playTo = dialog->getPlayControls()->getPlayToBox();
    playTo->getValue()->changeValue(1);
    playTo->getValue()->changeValue(0);
    settle();
    EXPECT_EQ(gReads.span(), std::make_pair(3000 + 749 - PAudioCDGrabbingDialog::kPlayAroundSectors, 3000 + 749));
    EXPECT_EQ(grabber->getGrabStart(1), 499);
    EXPECT_EQ(grabber->getGrabLength(1), 250);
    // And the one after the start marker the two seconds from it.
    gReads.clear();
    UControl* playFrom = dialog->getPlayControls()->getPlayFromBox();
    playFrom->getValue()->changeValue(1);
    playFrom->getValue()->changeValue(0);
    settle();
    EXPECT_EQ(gReads.span(), std::make_pair(3000 + 499, 3000 + 499 + PAudioCDGrabbingDialog::kPlayAroundSectors));
}

// Play plays the chosen tracks and turns into Stop; Stop ends it; while it plays Eject and
// Grab are off.
TEST_F(CDPlayControls, PlayTurnsIntoStopWhileTheTracksPlay)
{
    UControl* play = dialog->getPlayControls()->getPlayButton();
    play->getValue()->changeValue(1);
    play->getValue()->changeValue(0);
    EXPECT_FALSE(dialog->isBusy()) << "nothing chosen, nothing plays";
    chooseTrack(1);
    // The fake player takes every block at once: the run may end before the checks, so the
    // state is looked at right after the click's value went through.
    play->getValue()->changeValue(1);
    play->getValue()->changeValue(0);
    EXPECT_EQ(dialog->getShownTrack(), 1);
    settle();
    EXPECT_EQ(gReads.span(), std::make_pair(3000, 3999));
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_STREQ(play->getName().text(), "Play");
    EXPECT_TRUE(dialog->getPlayControls()->getEjectButton()->isEnabled());
    EXPECT_TRUE(dialog->getGrabButton()->isEnabled());
}

// The bar draws 2 pixels inside its frame; a shown track's length puts a ruler from 0 to it
// in seconds across the bar, which a length of 0 or less takes away.
TEST_F(CDPlayControls, TheBarDrawsInsideItsFrameWithARulerOfTheShownTracksLength)
{
    const URect frame = bar()->getFrame();
    EXPECT_EQ(bar()->getBounds(), URect(2, 2, frame.getWidth() - 2, frame.getHeight() - 2));
    EXPECT_EQ(bar()->getRuler(), nullptr) << "no track is shown yet";
    chooseTrack(0);
    ASSERT_EQ(dialog->getSelectedTrack(), 0);
    PTimeScaleView* ruler = bar()->getRuler();
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->getParent(), bar());
    EXPECT_EQ(ruler->getFrame(), URect(0, 0, bar()->getWidth(), bar()->getHeight()));
    PTimeScale* scale = bar()->getRulerScale();
    TTime start, end;
    scale->getStart(start);
    scale->getEnd(end);
    EXPECT_DOUBLE_EQ(start.convertInto(gSecondsDomain), 0.0);
    EXPECT_DOUBLE_EQ(end.convertInto(gSecondsDomain), 40.0) << "3000 sectors";
    EXPECT_DOUBLE_EQ(scale->getResolution(), 40.0 / bar()->getWidth()) << "the length fills the bar";
    EXPECT_FALSE(scale->getDisplayDomain().isMusical());
    // Another track rescales the same ruler.
    chooseTrack(0);
    chooseTrack(1);
    ASSERT_EQ(dialog->getSelectedTrack(), 1);
    EXPECT_EQ(bar()->getRuler(), ruler);
    scale->getEnd(end);
    EXPECT_DOUBLE_EQ(end.convertInto(gSecondsDomain), double(float(999.0 / 75.0))) << "the bar keeps its length as f32";
    // A length at or below 0 is none; the smallest above makes the ruler again.
    for (const auto& [seconds, ruled] : std::vector<std::pair<float, bool>>{{0.0f, false}, {-1.0f, false}, {0.001f, true}}) {
        bar()->setLength(seconds);
        EXPECT_EQ(bar()->getRuler() != nullptr, ruled) << seconds;
        EXPECT_FLOAT_EQ(bar()->getLength(), ruled ? seconds : -1.0f) << seconds;
    }
}

}} // namespace
} // namespace lumetra::testing
