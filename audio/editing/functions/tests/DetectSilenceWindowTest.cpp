// The Audio menu's "Detect Silence" from the project window: the selected audio events of
// several tracks detected (the dialog for the first, its settings for the others), the
// result cutting the events at the regions and/or adding the regions to their clips, all as
// one undo step that undo and redo take back and bring again.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioDetectSilence.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/ProcessProjectFixture.h"
#include "audio/editing/functions/tests/ProjectWindowHarness.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/Progress.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;
constexpr int32_t kFrames = 8000;

// (start, length) in frames: of events on a track (global), or of regions in a clip.
using Spans = std::vector<std::pair<int64_t, int64_t>>;

class DetectSilenceWindowTest : public lumetra::testing::WindowTest, protected ProcessProjectFixture {
protected:
    ~DetectSilenceWindowTest() override { window.close(); }
    // A pool clip of kFrames quiet frames (0.01) with loud ones (0.5) over the spans.
    PAudioClip* clipWith(const char* name, const Spans& loud, int32_t frames = kFrames)
    {
        std::filesystem::create_directories(folder / "Audio");
        std::vector<float> samples(size_t(frames), 0.01f);
        for (const auto& [start, length] : loud)
            for (int64_t f = start; f < start + length; ++f)
                samples[size_t(f)] = f % 2 ? 0.5f : -0.5f;
        FReleasedPtr<PAudioClip> clip(floatClip(folder / ("Audio/" + std::string(name) + ".wav"), 1, kRate, samples));
        clip->setName(name);
        auto* added = clip.get(); // the pool keeps a reference of its own
        pool->addMedia(added, nullptr);
        return added;
    }
    // The event at the global frame, showing the clip from the offset for the length.
    static MAudioEvent* place(MAudioTrackEvent* track, PAudioClip* clip, double start, double offset = 0.0,
                              double length = kFrames)
    {
        auto* event = new MAudioEvent(clip);
        event->setOffset(offset);
        event->setLength(length);
        FReleasedPtr<MContext> frame(MContext::createForNode(track->getNode()));
        frame->setEventStartFromGlobal(event, start / kRate);
        EXPECT_TRUE(track->getNode()->addEvent(event)); // the track takes the reference
        return event;
    }
    // The track's events as global frames, each with its offset into the clip.
    struct Placed {
        int64_t start, length, offset;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> placed(MAudioTrackEvent* track)
    {
        std::vector<Placed> events;
        FReleasedPtr<MContext> frame(MContext::createForNode(track->getNode()));
        for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i) {
            MEvent* event = track->getNode()->getEvent(i);
            events.push_back({std::llround(frame->eventStartToGlobal(event) * kRate),
                              std::llround(frame->eventLengthToGlobal(event) * kRate),
                              std::llround(frame->eventOffsetToGlobal(event) * kRate)});
        }
        return events;
    }
    static Spans regionsOf(PAudioClip* clip, std::vector<std::string>* names = nullptr)
    {
        Spans regions;
        for (int32_t i = 0; i < clip->getEventCount(); ++i)
            if (auto* region = dynamic_cast<MRegionMarker*>(clip->getEvent(i))) {
                regions.emplace_back(int64_t(region->getStart()), int64_t(region->getLength()));
                if (names)
                    names->push_back(region->getName());
            }
        return regions;
    }
    // The dialog: thresholds at -20 dB (0.1), the shortest open and closed times, the two
    // check boxes and the regions' first number; "Detect", then Process.
    void scriptDialog(bool strip, bool regions, int32_t number = 1)
    {
        modal.set("Open Threshold", -20.0);
        modal.set("Linked", 1.0);
        modal.set("Min. Opening Time", 1.0);
        modal.set("Min. Closing Time", 0.0);
        modal.set("Add as Regions", 1.0); // both on first: one of the two always stays on
        modal.set("Strip Silence", strip ? 1.0 : 0.0);
        modal.set("Add as Regions", regions ? 1.0 : 0.0);
        modal.set("Auto Number Start", double(number));
        modal.set("Detect", 1.0);
        modal.ok();
    }
    int32_t send(const char* category, const char* name, bool query) { return window.send(category, name, query); }
    GActionProcessorBase* history() const { return root()->getActionProcessor(); }

    ProjectWindowHarness window;
};

// Loud at 1000..1999 and 5000..6499 of every clip: the regions the dialog's settings find.
const Spans kLoud = {{1000, 1000}, {5000, 1500}};

TEST_F(DetectSilenceWindowTest, StripSilenceCutsTheSelectedEventsOfSeveralTracksInOneUndoStep)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioTrackEvent* vox = audioTrack("Vox");
    PAudioClip* kickClip = clipWith("Kick", kLoud);
    PAudioClip* lineClip = clipWith("Line", kLoud);
    MAudioEvent* kick = place(drums, kickClip, 0.0);
    MAudioEvent* snare = place(drums, clipWith("Snare", kLoud), 20000.0);
    // The event shows the clip from frame 500 on, 6000 frames: its regions are cut to it.
    MAudioEvent* line = place(bass, lineClip, 10000.0, 500.0, 6000.0);
    MAudioEvent* take = place(vox, clipWith("Take", kLoud), 0.0);
    window.open(root());

    window.select({});
    EXPECT_EQ(send("Audio", "Detect Silence", true), -1) << "nothing selected";
    window.select({kick, line, snare});
    EXPECT_EQ(send("Audio", "Detect Silence", true), 1);
    EXPECT_EQ(modal.records().size(), 0u) << "a query shows nothing";

    scriptDialog(true, false);
    const int32_t before = history()->countUndoActions();
    ASSERT_EQ(send("Audio", "Detect Silence", false), 1);
    EXPECT_EQ(modal.records().size(), 1u) << "one dialog for all events";
    EXPECT_TRUE(modal.mistakes().empty());
    EXPECT_TRUE(alerts.unscripted().empty());

    const std::vector<Placed> drumsCut = {{1000, 1000, 1000}, {5000, 1500, 5000}, {21000, 1000, 1000},
                                          {25000, 1500, 5000}};
    const std::vector<Placed> bassCut = {{10500, 1000, 1000}, {14500, 1500, 5000}};
    const std::vector<Placed> voxWhole = {{0, kFrames, 0}};
    EXPECT_EQ(placed(drums), drumsCut);
    EXPECT_EQ(placed(bass), bassCut);
    EXPECT_EQ(placed(vox), voxWhole) << "the unselected track";
    EXPECT_TRUE(regionsOf(kickClip).empty()) << "no regions asked for";
    EXPECT_EQ(history()->countUndoActions(), before + 1);

    history()->undo();
    EXPECT_EQ(placed(drums), (std::vector<Placed>{{0, kFrames, 0}, {20000, kFrames, 0}}));
    EXPECT_EQ(placed(bass), (std::vector<Placed>{{10000, 6000, 500}}));
    EXPECT_EQ(drums->getNode()->getEvent(0), kick) << "undo brings the events themselves back";
    EXPECT_EQ(drums->getNode()->getEvent(1), snare);
    EXPECT_EQ(bass->getNode()->getEvent(0), line);
    history()->redo();
    EXPECT_EQ(placed(drums), drumsCut);
    EXPECT_EQ(placed(bass), bassCut);
    EXPECT_EQ(vox->getNode()->getEvent(0), take);
}

TEST_F(DetectSilenceWindowTest, RegionsGoToTheClipsOnceAndBothTogetherMakeOneStep)
{
    struct Row {
        bool strip, regions;
        const char* description;
    };
    const Row rows[] = {
        {false, true, "Regions from Detect Silence"},
        {true, true, "Events+Regions from Detect Silence"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        window.close();
        MAudioTrackEvent* drums = audioTrack(row.strip ? "Drums 2" : "Drums");
        MAudioTrackEvent* bass = audioTrack(row.strip ? "Bass 2" : "Bass");
        PAudioClip* shared = clipWith(row.strip ? "Loop 2" : "Loop", kLoud);
        // Two events over one clip, on two tracks: the clip gets its regions once.
        MAudioEvent* first = place(drums, shared, 0.0);
        MAudioEvent* second = place(bass, shared, 40000.0);
        window.open(root());
        window.select({first, second});
        scriptDialog(row.strip, row.regions, 5);
        const int32_t before = history()->countUndoActions();
        ASSERT_EQ(send("Audio", "Detect Silence", false), 1);
        EXPECT_TRUE(alerts.unscripted().empty());
        std::vector<std::string> names;
        EXPECT_EQ(regionsOf(shared, &names), kLoud);
        EXPECT_EQ(names, (std::vector<std::string>{"Region 5", "Region 6"}));
        EXPECT_EQ(history()->countUndoActions(), before + 1);
        const std::vector<Placed> kept = row.strip ? std::vector<Placed>{{1000, 1000, 1000}, {5000, 1500, 5000}}
                                                   : std::vector<Placed>{{0, kFrames, 0}};
        EXPECT_EQ(placed(drums), kept);
        EXPECT_EQ(placed(bass).size(), kept.size());
        history()->undo();
        EXPECT_TRUE(regionsOf(shared).empty());
        EXPECT_EQ(placed(drums), (std::vector<Placed>{{0, kFrames, 0}}));
        EXPECT_EQ(placed(bass), (std::vector<Placed>{{40000, kFrames, 0}}));
        history()->redo();
        EXPECT_EQ(regionsOf(shared), kLoud);
    }
}

// Where the loud stretches meet the event's edges: a region from the event's first frame
// makes no cut there, one through its last frame none at the end, and one over the whole
// event leaves it whole.
TEST_F(DetectSilenceWindowTest, RegionsAtTheEventsEdgesCutOnlyInside)
{
    struct Row {
        const char* name;
        Spans loud;
        std::vector<Placed> kept;
    };
    const Row rows[] = {
        {"from the first frame", {{0, 2000}}, {{0, 2000, 0}}},
        {"one frame in", {{1, 2000}}, {{1, 2000, 1}}},
        {"to the last frame", {{6000, 2000}}, {{6000, 2000, 6000}}},
        {"to one before the last", {{6000, 1999}}, {{6000, 1999, 6000}}},
        {"over everything", {{0, kFrames}}, {{0, kFrames, 0}}},
    };
    int32_t index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.close();
        MAudioTrackEvent* track = audioTrack(("Track " + std::to_string(index)).c_str());
        MAudioEvent* event = place(track, clipWith(("Edge " + std::to_string(index)).c_str(), row.loud), 0.0);
        ++index;
        window.open(root());
        window.select({event});
        scriptDialog(true, false);
        const int32_t before = history()->countUndoActions();
        const bool whole = row.kept.size() == 1 && row.kept.front().length == kFrames;
        EXPECT_EQ(send("Audio", "Detect Silence", false), whole ? -1 : 1);
        EXPECT_EQ(placed(track), row.kept);
        EXPECT_EQ(history()->countUndoActions(), before + (whole ? 0 : 1)) << "no step when nothing changes";
    }
}

// A selected audio part brings its events: both are cut inside the part, in one step.
TEST_F(DetectSilenceWindowTest, ASelectedPartsEventsAreCutInsideThePart)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
    FReleasedPtr<MContext> onTrack(MContext::createForNode(drums->getNode()));
    onTrack->setEventStartFromGlobal(part, 10000.0 / kRate);
    part->setLength(30000.0 / kRate);
    ASSERT_TRUE(drums->getNode()->addEvent(part));
    FReleasedPtr<MContext> inPart(MContext::createForNode(part->getNode()));
    ASSERT_TRUE(inPart);
    for (double at : {0.0, 12000.0}) {
        auto* event = new MAudioEvent(clipWith(at == 0.0 ? "Hat" : "Ride", kLoud));
        event->setLength(kFrames);
        inPart->setEventStartFromGlobal(event, (10000.0 + at) / kRate);
        ASSERT_TRUE(part->getNode()->addEvent(event));
    }
    window.open(root());
    window.select({part});
    ASSERT_EQ(send("Audio", "Detect Silence", true), 1);
    scriptDialog(true, false);
    const int32_t before = undoCount();
    ASSERT_EQ(send("Audio", "Detect Silence", false), 1);
    ASSERT_EQ(part->getNode()->getEventCount(), 4);
    std::vector<int64_t> starts;
    for (int32_t i = 0; i < 4; ++i)
        starts.push_back(std::llround(inPart->eventStartToGlobal(part->getNode()->getEvent(i)) * kRate));
    EXPECT_EQ(starts, (std::vector<int64_t>{11000, 15000, 23000, 27000}));
    EXPECT_EQ(drums->getNode()->getEventCount(), 1) << "the part itself stays";
    EXPECT_EQ(undoCount(), before + 1);
    history()->undo();
    EXPECT_EQ(part->getNode()->getEventCount(), 2);
}

// Events of one virtual group on two tracks: both are cut, the group (left without members)
// goes, and undo brings it back with its members.
TEST_F(DetectSilenceWindowTest, CutEventsLeaveTheirVirtualGroup)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioEvent* kick = place(drums, clipWith("Kick", kLoud), 0.0);
    MAudioEvent* line = place(bass, clipWith("Line", kLoud), 0.0);
    MVirtualGroupEvent* group = root()->createVirtualGroup("Group");
    ASSERT_TRUE(group->getNode()->addEvent(kick));
    ASSERT_TRUE(group->getNode()->addEvent(line));
    ASSERT_EQ(root()->findVirtualGroup(kick), group);
    window.open(root());
    window.select({kick, line});
    scriptDialog(true, false);
    ASSERT_EQ(send("Audio", "Detect Silence", false), 1);
    EXPECT_EQ(placed(drums).size(), 2u);
    EXPECT_EQ(placed(bass).size(), 2u);
    for (MAudioTrackEvent* track : {drums, bass})
        for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i) {
            MEvent* piece = track->getNode()->getEvent(i);
            EXPECT_FALSE(piece->hasFlag(MEvent::kGroupMember));
            EXPECT_EQ(root()->findVirtualGroup(piece), nullptr);
        }
    EXPECT_EQ(root()->findVirtualGroup(kick), nullptr);
    history()->undo();
    EXPECT_EQ(drums->getNode()->getEvent(0), kick);
    EXPECT_NE(root()->findVirtualGroup(kick), nullptr);
    EXPECT_EQ(root()->findVirtualGroup(kick), root()->findVirtualGroup(line));
}

TEST_F(DetectSilenceWindowTest, CancelAndSilenceLeaveEverythingAsItWas)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioEvent* loud = place(drums, clipWith("Kick", kLoud), 0.0);
    MAudioEvent* quiet = place(bass, clipWith("Room", {}), 0.0);
    window.open(root());
    const int32_t before = history()->countUndoActions();

    // Cancel in the dialog.
    window.select({loud});
    modal.set("Detect", 1.0);
    modal.cancel();
    EXPECT_EQ(send("Audio", "Detect Silence", false), -1);
    EXPECT_EQ(placed(drums), (std::vector<Placed>{{0, kFrames, 0}}));

    // Nothing above the open level: Process says so and the dialog stays open (here: is
    // closed by the script's end, as Cancel).
    window.select({quiet});
    alerts.answer(1);
    scriptDialog(true, true);
    EXPECT_EQ(send("Audio", "Detect Silence", false), -1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records().front().request.message, "No region detected!");
    EXPECT_EQ(placed(bass), (std::vector<Placed>{{0, kFrames, 0}}));
    EXPECT_EQ(history()->countUndoActions(), before);

    // A locked event is no target.
    loud->setFlag(MEvent::kOtherLocked, true);
    window.select({loud});
    EXPECT_EQ(send("Audio", "Detect Silence", true), -1);
}

}} // namespace
} // namespace lumetra::test
