// The Audio menu's process commands from the project window: the track view list hands them
// to its audio tracks' operations, which process the list's selection (events on several
// tracks, as one undo step) and answer the menu's enable query from it.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/process/MAudioProcessCommands.h"
#include "audio/processing/processes/PGain.h"
#include "audio/editing/functions/process/tests/GainRuns.h"
#include "audio/editing/functions/tests/ProcessProjectFixture.h"
#include "audio/editing/functions/tests/ProjectWindowHarness.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;
constexpr int64_t kFrames = 4000;

class ProjectWindowProcessTest : public lumetra::testing::WindowTest, protected ProcessProjectFixture {
protected:
    ProjectWindowProcessTest()
    {
        installAudioProcessCommands();
        PGain::startUp();
        FDefaultPool::getSection("Gain", 0, true)->setDouble("Factor", 0.5);
    }
    ~ProjectWindowProcessTest() override { window.close(); }
    // A pool clip of kFrames samples of 0.25, placed on the track at the frame.
    MAudioEvent* place(MAudioTrackEvent* track, const char* name, double start)
    {
        std::filesystem::create_directories(folder / "Audio");
        FReleasedPtr<PAudioClip> clip(floatClip(folder / ("Audio/" + std::string(name) + ".wav"), 1, kRate,
                                                std::vector<float>(size_t(kFrames), 0.25f)));
        clip->setName(name);
        pool->addMedia(clip.get(), nullptr);
        auto* event = new MAudioEvent(clip.get());
        event->setStart(start);
        event->setLength(double(kFrames));
        EXPECT_TRUE(track->getNode()->addEvent(event)); // the track takes the reference
        return event;
    }
    // Kick on Drums, Line on Bass (at the frame), Take on Vox: one event on each of three
    // audio tracks.
    struct Three {
        MAudioEvent* kick;
        MAudioEvent* line;
        MAudioEvent* take;
    };
    Three threeTracks(double lineStart)
    {
        MAudioTrackEvent* drums = audioTrack("Drums");
        MAudioTrackEvent* bass = audioTrack("Bass");
        MAudioTrackEvent* vox = audioTrack("Vox");
        return {place(drums, "Kick", 0.0), place(bass, "Line", lineStart), place(vox, "Take", 0.0)};
    }
    // The project window of the document, as the program opens it.
    void openWindow() { window.open(root()); }
    PTrackViewList* list() const { return window.list(); }
    void select(std::initializer_list<MEvent*> events) { window.select(events); }
    // The project window's answer to the menu's query or command, offered to the window
    // as the menu offers it to the front document window.
    int32_t send(const char* category, const char* name, bool query) { return window.send(category, name, query); }
    static bool untouched(MAudioEvent* event)
    {
        for (float sample : framesOf(event->getClip()))
            if (sample != 0.25f)
                return false;
        return true;
    }
    static Runs processedRuns(MAudioEvent* event) { return gainRuns(event->getClip()); }
    // A range over the rows first..last from start to end (global seconds).
    void selectRange(int32_t first, int32_t last, double start, double end)
    {
        auto* range = new PRangeSelection(list(), list()->getRowScale());
        range->setCollectObjects(true);
        range->setTracks(first, last);
        range->setRange(TTime(gSecondsDomain, start), TTime(gSecondsDomain, end));
        list()->setSelection(range);
    }
    lumetra::testing::RecordingEngine engine;
    ProjectWindowHarness window;
};

TEST_F(ProjectWindowProcessTest, AProcessOverEventsOnTwoTracksIsOneUndoStepAndNeedsASelection)
{
    const auto [kick, line, take] = threeTracks(8000.0);
    openWindow();
    ASSERT_EQ(list()->countTrackViews(), 3);

    // Nothing selected: every item of the menu shows disabled and nothing runs.
    select({});
    for (const auto& [category, name] : std::vector<std::pair<const char*, const char*>>{
             {"Process", "Gain"}, {"Analyze", "Counting"}, {"Audio", "Freeze Edits"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(send(category, name, true), -1);
    }
    EXPECT_EQ(send("Process", "Gain", false), -1);
    EXPECT_EQ(modal.records().size(), 0u);
    FReleasedPtr<GAction> item(new GAction("Process", "Gain"));
    EXPECT_FALSE(item->query()) << "the menu's own query, through the front document window";

    // Two events of two tracks: enabled, one dialog, both processed, one undo step.
    select({kick, line});
    EXPECT_EQ(send("Process", "Gain", true), 1);
    EXPECT_TRUE(item->query());
    EXPECT_EQ(modal.records().size(), 0u) << "a query shows nothing";
    modal.ok();
    const int32_t before = undoCount();
    EXPECT_EQ(send("Process", "Gain", false), 1);
    EXPECT_EQ(modal.records().size(), 1u);
    EXPECT_EQ(processedRuns(kick), (Runs{{0, kFrames - 1}}));
    EXPECT_EQ(processedRuns(line), (Runs{{0, kFrames - 1}}));
    EXPECT_TRUE(untouched(take)) << "the unselected track's event";
    EXPECT_EQ(undoCount(), before + 1);
    root()->getActionProcessor()->undo();
    EXPECT_TRUE(untouched(kick));
    EXPECT_TRUE(untouched(line));
    EXPECT_EQ(undoCount(), before);

    // A name no process carries is not the Audio menu's: the list's other receivers get it.
    EXPECT_EQ(send("Process", "No Such Process", false), 0);
    EXPECT_TRUE(alerts.unscripted().empty());
}

// Frame a + 0.5 of an event at 0, in global seconds: the truncating conversion lands on a.
double atFrame(double frame) { return (frame + 0.5) / kRate; }

TEST_F(ProjectWindowProcessTest, ARangeOverTwoRowsProcessesTheirEventsWithinItOnly)
{
    const auto [kick, line, take] = threeTracks(0.0);
    openWindow();
    selectRange(0, 1, atFrame(1000), atFrame(2999));
    EXPECT_EQ(send("Process", "Gain", true), 1);
    modal.ok();
    const int32_t before = undoCount();
    EXPECT_EQ(send("Process", "Gain", false), 1);
    EXPECT_EQ(processedRuns(kick), (Runs{{1000, 2999}}));
    EXPECT_EQ(processedRuns(line), (Runs{{1000, 2999}}));
    EXPECT_TRUE(untouched(take)) << "a row outside the range";
    EXPECT_EQ(undoCount(), before + 1);

    // A range over the third row alone, past the events' end: nothing to process.
    selectRange(2, 2, atFrame(5000), atFrame(6000));
    EXPECT_EQ(send("Process", "Gain", true), -1);
}

TEST_F(ProjectWindowProcessTest, ALockedEventIsNoTarget)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioEvent* kick = place(drums, "Kick", 0.0);
    MAudioEvent* line = place(bass, "Line", 0.0);
    kick->setFlag(MEvent::kOtherLocked, true);
    openWindow();
    select({kick});
    EXPECT_EQ(send("Process", "Gain", true), -1);
    select({kick, line});
    EXPECT_EQ(send("Process", "Gain", true), 1);
    modal.ok();
    EXPECT_EQ(send("Process", "Gain", false), 1);
    EXPECT_TRUE(untouched(kick));
    EXPECT_EQ(processedRuns(line), (Runs{{0, kFrames - 1}}));
}

TEST_F(ProjectWindowProcessTest, AListWithoutAudioTracksPassesTheMenuOn)
{
    auto* content = new MListNode("Keys");
    auto* keys = new MTrackEvent(content, nullptr);
    content->release();
    root()->getNode()->addEvent(keys);
    openWindow();
    select({});
    EXPECT_EQ(send("Process", "Gain", true), 0);
}

}} // namespace
} // namespace lumetra::test
