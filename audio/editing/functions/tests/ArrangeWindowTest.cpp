// The arrangement commands of the Audio, Hitpoints and MIDI menus from the project window: the
// track view list hands them to its audio tracks (and "Events to Part" to the rows, each gathering
// its own track's selected events), over several tracks and events, one undo step each. "Events to
// Part" in full here, where its track views are: lanes (the touch tolerance at, below and above its
// bound), regions, locks and virtual groups.
#include "audio/clips/PRegionClip.h"
#include "audio/editing/functions/tests/ArrangeTestSupport.h"
#include "audio/editing/functions/tests/ProjectWindowHarness.h"
#include "audio/fades/MCrossFade.h"
#include "model/MVirtualGroup.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <cmath>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Builds a temporary arrangement whose tracks, clips and events are shared by the helpers below,
// then drives it through a project window harness. The tests put the events and groups in place
// first, call openWindow(), and then select events and send menu commands by category and name, as
// a query or for real. Results are read back from the track nodes, the group nodes and the undo
// history of the root, not from the window. Starts are in seconds while lengths and clip offsets
// are in frames, so the helpers convert with kArrangeRate.
class ArrangeWindowTest : public lumetra::testing::WindowTest {
protected:
    ArrangeWindowTest()
    {
        TGTransport::resetForTesting();
        installAudioEventOperations();
        installAudioPartOperations();
        FNPath where(folder.path().c_str(), kPathFolder);
        document = new PArrangement(&where);
        // The root must run at the rate the clips are made with, since event lengths are given in
        // frames and compared as seconds.
        root()->setSampleRate(float(kArrangeRate));
    }
    ~ArrangeWindowTest() override
    {
        // The window shows the document's root, so it closes before the clips and the document are
        // released; the project and transport are reset last, so the next test starts from fresh
        // ones.
        window.close();
        for (PAudioClip* clip : clips)
            clip->release();
        document->release();
        MProject::resetForTesting();
        TGTransport::resetForTesting();
    }
    MRoot* root() const { return document->getRoot(); }
    MAudioTrackEvent* audioTrack(const char* name)
    {
        auto* track = new MAudioTrackEvent(root(), PortReference(), name);
        root()->getNode()->addEvent(track);
        return track;
    }
    // Makes a clip of 60 s and files it for release in the destructor, so a test must not release
    // it itself.
    PAudioClip* clip(const char* name)
    {
        PAudioClip* made = makeClip(name, kArrangeRate, int64_t(60 * kArrangeRate));
        clips.push_back(made);
        return made;
    }
    // Places an event given by its start and end in seconds. The start is stored as it is and the
    // length becomes frames: 1.0 to 3.0 gives a start of 1.0 and a length of 2 * kArrangeRate. The
    // clip offset is left as the event was made with it.
    static MAudioEvent* put(MEvent* track, PAudioClip* clip, double start, double end)
    {
        auto* event = new MAudioEvent(clip);
        event->setStart(start);
        event->setLength((end - start) * kArrangeRate);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        return event;
    }
    void openWindow() { window.open(root()); }
    PTrackViewList* list() const { return window.list(); }
    void select(std::initializer_list<MEvent*> events) { window.select(events); }
    int32_t send(const char* category, const char* name, bool query) { return window.send(category, name, query); }
    GActionProcessorBase* history() const { return root()->getActionProcessor(); }
    std::vector<MEvent*> eventsOn(MEvent* track) const { return eventsOf(track->getNode()); }
    // Expects exactly one event on the track and returns it as an audio part. The result is null
    // when the count differs or when the one event is not a part, so check it before use.
    static MAudioPartEvent* onlyPart(MEvent* track)
    {
        MDataNode* node = track->getNode();
        EXPECT_EQ(node->getEventCount(), 1);
        return node->getEventCount() == 1 ? dynamic_cast<MAudioPartEvent*>(node->getEvent(0)) : nullptr;
    }
    // Converts through a context made for the event's parent node, because an event inside a part
    // counts its start from the part. Without a context it gives -1.0, which matches none of the
    // times expected here, as they are all zero or later.
    double globalStart(MEvent* event) const
    {
        FReleasedPtr<MContext> frame(MContext::createForNode(event->getParentNode()));
        return frame ? frame->eventStartToGlobal(event) : -1.0;
    }
    double globalEnd(MEvent* event) const
    {
        FReleasedPtr<MContext> frame(MContext::createForNode(event->getParentNode()));
        return frame ? frame->eventEndToGlobal(event) : -1.0;
    }
    // Events to part from the window, query first; false when it is refused.
    bool eventsToPart()
    {
        if (send("Audio", "Events to Part", true) != 1)
            return false;
        return send("Audio", "Events to Part", false) == 1;
    }
    // Adds the members to the group's own node while they stay on their tracks, so one event can
    // be reached from both.
    MVirtualGroupEvent* group(std::initializer_list<MEvent*> members)
    {
        MVirtualGroupEvent* made = root()->createVirtualGroup("Group");
        for (MEvent* member : members)
            EXPECT_TRUE(made->getNode()->addEvent(member));
        return made;
    }

    // Declared first so that it is there when the constructor opens the document in it, and is
    // removed after the destructor has released the document.
    lumetra::testing::TempFolder folder;
    PArrangement* document = nullptr;
    ProjectWindowHarness window;
    // Holds one reference for each clip made by clip().
    std::vector<PAudioClip*> clips;
};

// Selected events on two tracks become one part on each, in one undo step: overlapping (and
// crossfaded) events on lanes 0 and 1, the part spanning them, the gathered events gone from the
// track; a locked track is refused.
TEST_F(ArrangeWindowTest, EventsToPartGathersEachTracksSelectedEvents)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* perc = audioTrack("Perc");
    PAudioClip* take = clip("Take");
    MAudioEvent* a = put(drums, take, 0.0, 2.0);
    // Overlaps the event before it by a full second, which is what sends it to lane 1; together
    // they span 0 to 3 s, the bounds expected of the part.
    MAudioEvent* b = put(drums, take, 1.0, 3.0);
    MAudioEvent* left = put(drums, take, 10.0, 12.0);
    MAudioEvent* c = put(perc, take, 5.0, 6.0);
    auto* fade = new MCrossFade(b);
    ASSERT_TRUE(a->setCrossFade(fade));
    // Once the event has taken the crossfade, the test gives up the reference it got from creating
    // it.
    fade->release();
    openWindow();
    const TrackState before = stateOf({drums, perc});

    select({});
    EXPECT_EQ(send("Audio", "Events to Part", true), 0) << "nothing selected: not enabled";
    select({left});
    // The flag is set directly on the track and makes no undo step, so the single step counted
    // below belongs to the command. It is cleared again before the events are gathered, which
    // keeps the earlier snapshot valid.
    drums->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(send("Audio", "Events to Part", true), 0) << "a locked track";
    drums->setFlag(MEvent::kPositionLocked, false);
    select({a, b, c});
    ASSERT_TRUE(eventsToPart());
    EXPECT_EQ(history()->countUndoActions(), 1);

    // The part starts at 0 s and the unselected event at 10 s, so the part comes first.
    std::vector<MEvent*> onDrums = eventsOn(drums);
    ASSERT_EQ(onDrums.size(), 2u);
    auto* part = dynamic_cast<MAudioPartEvent*>(onDrums[0]);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(onDrums[1], left);
    EXPECT_NEAR(globalStart(part), 0.0, 1e-9);
    EXPECT_NEAR(globalEnd(part), 3.0, 1e-9);
    // The name comes from the track, not from the clip, which is called "Take".
    EXPECT_STREQ(part->getName(), "Drums");
    EXPECT_EQ(part->getZOrder(), 0);
    const std::vector<MEvent*> inside = eventsOn(part);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_NEAR(globalStart(inside[0]), 0.0, 1e-9);
    EXPECT_NEAR(globalStart(inside[1]), 1.0, 1e-9);
    EXPECT_EQ(inside[0]->getVertical(), 0);
    EXPECT_EQ(inside[1]->getVertical(), 1);
    // The crossfade has to link the two events inside the part; one that still pointed at the
    // event taken off the track would fail here.
    EXPECT_EQ(static_cast<MAudioEvent*>(inside[0])->getCrossFadeNext(), inside[1]) << "the crossfade goes along";
    MAudioPartEvent* percPart = onlyPart(perc);
    ASSERT_NE(percPart, nullptr);
    EXPECT_NEAR(globalStart(percPart), 5.0, 1e-9);

    history()->undo();
    EXPECT_EQ(stateOf({drums, perc}), before);
    history()->redo();
    EXPECT_EQ(eventsOn(drums).size(), 2u);
    // The part holds copies: after the redo the original event belongs to no node.
    EXPECT_EQ(a->getParentNode(), nullptr);
}

// Puts one pair of events per row on a track of its own and gathers all the tracks with one
// command, so every case is checked under a single undo step. The first event always stays on lane
// 0; the rows differ in where the second one lands.
TEST_F(ArrangeWindowTest, EventsToPartLanes)
{
    // The first event starts at 0 s and the second ends at 4 s; the row gives the other two edges
    // in seconds, and the orders are set as the events' priorities.
    struct Row {
        const char* what;
        double firstEnd, secondStart;
        int32_t firstOrder, secondOrder;
        int32_t secondLane;
    };
    // The second event moves to lane 1 when it overlaps by more than the tolerance, which lies
    // between 0.0099 s and 0.0101 s, and its order is not below the first one's. Starting at
    // 1.9901 against an end of 2.0 stays on lane 0, while 1.9899 goes to lane 1. With orders 3 and
    // 1 a full second of overlap still leaves both on lane 0.
    const Row rows[] = {
        {"overlapping, equal order", 2.0, 1.0, 0, 0, 1},  {"touching", 2.0, 2.0, 0, 0, 0},
        {"0.0099 s overlap", 2.0, 2.0 - 0.0099, 0, 0, 0}, {"0.0101 s overlap", 2.0, 2.0 - 0.0101, 0, 0, 1},
        {"0.0099 s apart", 2.0, 2.0 + 0.0099, 0, 0, 0},   {"the earlier one in front", 2.0, 1.0, 3, 1, 0},
        {"the later one in front", 2.0, 1.0, 1, 3, 1},
    };
    std::vector<std::pair<MAudioTrackEvent*, const Row*>> tracks;
    PAudioClip* take = clip("Take");
    std::vector<MEvent*> selected;
    for (const Row& row : rows) {
        MAudioTrackEvent* track = audioTrack(row.what);
        MAudioEvent* first = put(track, take, 0.0, row.firstEnd);
        MAudioEvent* second = put(track, take, row.secondStart, 4.0);
        first->setPriority(row.firstOrder);
        second->setPriority(row.secondOrder);
        selected.push_back(first);
        selected.push_back(second);
        // Keeps a pointer into the rows array, which outlives this list.
        tracks.emplace_back(track, &row);
    }
    openWindow();
    // The select() helper takes a braced list, so events gathered in a vector go to the selection
    // one by one.
    GSelection* selection = list()->getSelection();
    selection->removeAll();
    for (MEvent* event : selected)
        selection->add(event);
    ASSERT_TRUE(eventsToPart());
    EXPECT_EQ(history()->countUndoActions(), 1);
    for (const auto& [track, row] : tracks) {
        SCOPED_TRACE(row->what);
        MAudioPartEvent* part = onlyPart(track);
        ASSERT_NE(part, nullptr);
        const std::vector<MEvent*> inside = eventsOn(part);
        ASSERT_EQ(inside.size(), 2u);
        // Tells the two events apart by their start, not by their order in the part: the first one
        // starts at 0 s in every row.
        MEvent* second = globalStart(inside[0]) == 0.0 ? inside[1] : inside[0];
        MEvent* first = second == inside[0] ? inside[1] : inside[0];
        EXPECT_EQ(first->getVertical(), 0);
        EXPECT_EQ(second->getVertical(), row->secondLane);
    }
}

// One selected event whose clip has three regions marked for parts gives a part of three events on
// lanes 0, 1 and 2 from the part's start, each a region; the event itself is not placed. A
// position-locked event locks the part.
TEST_F(ArrangeWindowTest, EventsToPartTakesMarkedRegionsAndLocks)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* perc = audioTrack("Perc");
    PAudioClip* take = clip("Take");
    // Starts and lengths are in seconds within the clip and become frames when the markers are
    // made.
    const struct {
        double start, length;
        const char* name;
        bool marked;
    } regions[] = {
        {1.0, 2.0, "Verse", true}, {4.0, 1.0, "Chörus", true}, {8.0, 3.0, "Skip", false}, {12.0, 0.5, "Bridge", true}};
    for (const auto& region : regions) {
        auto* marker = new MRegionMarker(region.start * kArrangeRate, region.length * kArrangeRate, region.name);
        // "Skip" lies between two marked regions, so the test also shows that an unmarked one
        // leaves no gap in the lanes.
        marker->setFlag(0x4, region.marked);
        ASSERT_TRUE(take->addEvent(marker));
    }
    MAudioEvent* whole = put(drums, take, 20.0, 40.0);
    PAudioClip* plain = clip("Plain");
    MAudioEvent* locked = put(perc, plain, 0.0, 1.0);
    MAudioEvent* loose = put(perc, plain, 2.0, 3.0);
    // A lock on an event does not refuse the command as a lock on the track does: the event is
    // gathered and its lock passes to the part.
    locked->setFlag(MEvent::kPositionLocked, true);
    openWindow();
    select({whole, locked, loose});
    ASSERT_TRUE(eventsToPart());

    MAudioPartEvent* part = onlyPart(drums);
    ASSERT_NE(part, nullptr);
    const std::vector<MEvent*> inside = eventsOn(part);
    ASSERT_EQ(inside.size(), 3u);
    const char* names[] = {"Verse", "Chörus", "Bridge"};
    const double offsets[] = {1.0, 4.0, 12.0};
    const double lengths[] = {2.0, 1.0, 0.5};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        auto* event = dynamic_cast<MAudioEvent*>(inside[i]);
        ASSERT_NE(event, nullptr);
        // All three begin at the part's start; the region's place in the clip goes into the offset
        // instead. "Chörus" starts at 20 s on lane 1 with an offset of 4 s and a length of 1 s,
        // both in frames.
        EXPECT_NEAR(globalStart(event), 20.0, 1e-9);
        EXPECT_EQ(event->getVertical(), int32_t(i));
        EXPECT_NEAR(event->getOffset(), offsets[i] * kArrangeRate, 1e-6);
        EXPECT_NEAR(event->getLength(), lengths[i] * kArrangeRate, 1e-6);
        EXPECT_STREQ(event->getDescription(), names[i]);
    }
    EXPECT_STREQ(part->getName(), "Drums") << "the copy has no description: the track names the part";
    // The lock belongs to the part that gathered the locked event, so the part on the other track
    // made by the same command stays unlocked.
    EXPECT_FALSE(part->hasFlag(MEvent::kPositionLocked));
    MAudioPartEvent* percPart = onlyPart(perc);
    ASSERT_NE(percPart, nullptr);
    // One locked event out of two is enough to lock the whole part.
    EXPECT_TRUE(percPart->hasFlag(MEvent::kPositionLocked));
    EXPECT_EQ(eventsOn(percPart).size(), 2u) << "two events: no regions";
}

// All members of a group gathered on one track: the group goes. Members on two tracks (a selected
// member selects its whole group): each track's new part joins the group and the gathered members
// leave it. Members of two groups on one track: that track is left alone.
TEST_F(ArrangeWindowTest, EventsToPartKeepsVirtualGroupsConsistent)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* perc = audioTrack("Perc");
    MAudioTrackEvent* bass = audioTrack("Bass");
    MAudioTrackEvent* keys = audioTrack("Keys");
    PAudioClip* take = clip("Take");
    MAudioEvent* a = put(drums, take, 0.0, 1.0);
    MAudioEvent* b = put(drums, take, 2.0, 3.0);
    MVirtualGroupEvent* whole = group({a, b});
    MAudioEvent* c = put(perc, take, 0.0, 1.0);
    // Shares its track with a group member but is in no group, so selecting the group must leave
    // it where it is.
    MAudioEvent* d = put(perc, take, 2.0, 3.0);
    MAudioEvent* e = put(bass, take, 0.0, 1.0);
    MVirtualGroupEvent* spread = group({c, e});
    MAudioEvent* x = put(keys, take, 0.0, 1.0);
    MAudioEvent* y = put(keys, take, 2.0, 3.0);
    MVirtualGroupEvent* first = group({x});
    MVirtualGroupEvent* second = group({y});
    openWindow();

    select({a});
    EXPECT_TRUE(b->isSelected()) << "the group is selected as one";
    ASSERT_TRUE(eventsToPart());
    // The pointer serves as a key to look up here; a negative index means the root no longer lists
    // the group. The undo below has to bring back this same object, not a new group.
    EXPECT_LT(root()->indexOfVirtualGroup(whole), 0) << "every member gathered: the group goes";
    EXPECT_FALSE(onlyPart(drums)->hasFlag(MEvent::kGroupMember));
    EXPECT_EQ(eventsOn(onlyPart(drums)).size(), 2u);
    history()->undo();
    EXPECT_GE(root()->indexOfVirtualGroup(whole), 0);
    EXPECT_TRUE(a->hasFlag(MEvent::kGroupMember));
    EXPECT_TRUE(b->hasFlag(MEvent::kGroupMember));

    const TrackState before = stateOf({perc, bass});
    select({c});
    ASSERT_TRUE(eventsToPart());
    // The group outlives this command because its members lie on two tracks, so the same node is
    // read both after the command and after the undo.
    auto* members = static_cast<MVirtualGroup*>(spread->getNode());
    EXPECT_FALSE(members->contains(c));
    EXPECT_FALSE(members->contains(e));
    std::vector<MEvent*> onPerc = eventsOn(perc);
    ASSERT_EQ(onPerc.size(), 2u);
    MEvent* percPart = onPerc[0];
    EXPECT_EQ(onPerc[1], d) << "not selected";
    MAudioPartEvent* bassPart = onlyPart(bass);
    ASSERT_TRUE(dynamic_cast<MAudioPartEvent*>(percPart) && bassPart);
    EXPECT_TRUE(members->contains(percPart));
    EXPECT_TRUE(members->contains(bassPart));
    // Two parts have replaced two events; a higher count would mean that a gathered member was
    // left behind.
    EXPECT_EQ(members->getEventCount(), 2);
    EXPECT_TRUE(percPart->hasFlag(MEvent::kGroupMember));
    history()->undo();
    EXPECT_EQ(stateOf({perc, bass}), before);
    EXPECT_TRUE(members->contains(c));
    EXPECT_TRUE(members->contains(e));
    EXPECT_EQ(members->getEventCount(), 2);

    const TrackState keysBefore = stateOf({keys});
    // Counted just before the command, so the steps made earlier in this test do not matter.
    const int32_t steps = history()->countUndoActions();
    select({x, y});
    // Sent without a query, so the command itself has to refuse and not rely on the menu item
    // being disabled. The unchanged step count below shows that it leaves no empty step in the
    // history.
    EXPECT_EQ(send("Audio", "Events to Part", false), 0);
    EXPECT_EQ(stateOf({keys}), keysBefore) << "two groups: nothing changes";
    EXPECT_EQ(history()->countUndoActions(), steps);
    EXPECT_TRUE(static_cast<MVirtualGroup*>(first->getNode())->contains(x));
    EXPECT_TRUE(static_cast<MVirtualGroup*>(second->getNode())->contains(y));
}

// The other commands reach the audio functions from the window's menus, over events of several
// tracks, each one undo step.
TEST_F(ArrangeWindowTest, TheMenusReachTheArrangementCommands)
{
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioTrackEvent* perc = audioTrack("Perc");
    PAudioClip* take = clip("Take");
    // Hitpoints at 1 s and 3 s lie inside the 4 s events, giving the divide and slice commands
    // places to cut.
    for (double seconds : {1.0, 3.0}) {
        auto* hit = new MHitPointEvent(int32_t(seconds * kArrangeRate), 0.5);
        hit->setLocked(true);
        take->addEvent(hit);
    }
    // Differs from the events' start of 0 s, so "To Origin" has somewhere to move them.
    take->setOriginTime(30.0);
    MAudioEvent* a = put(drums, take, 0.0, 4.0);
    MAudioEvent* b = put(perc, take, 0.0, 4.0);
    openWindow();
    const TrackState before = stateOf({drums, perc});

    struct Row {
        const char* category;
        const char* name;
    };
    const Row rows[] = {{"Hitpoints", "Divide Audio Events"},
                        {"Audio", "To Origin"},
                        {"Audio", "Sync Point To Cursor"},
                        {"MIDI", "Quantize"}};
    // Puts the cursor inside both events, which run from 0 to 4 s, for the sync point command.
    gTransport().locate(TTime(gSecondsDomain, 2.0));
    gTransport().tick();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An event at 0 s already lies on the grid and would not move, so both are shifted by 0.01
        // s to give the quantize something to correct.
        if (std::string(row.name) == "Quantize") {
            a->setStart(0.01);
            b->setStart(0.01);
        }
        // Taken after the shift, so the undo is compared with starts of 0.01 s in the quantize
        // row.
        const TrackState start = stateOf({drums, perc});
        select({a, b});
        const int32_t steps = history()->countUndoActions();
        EXPECT_EQ(send(row.category, row.name, true), 1);
        EXPECT_EQ(send(row.category, row.name, false), 1);
        EXPECT_EQ(history()->countUndoActions(), steps + 1);
        // Catches a command that answers 1 and files an undo step but changes nothing.
        EXPECT_NE(stateOf({drums, perc}), start);
        history()->undo();
        EXPECT_EQ(stateOf({drums, perc}), start);
    }
    // The shift was made directly on the events and is not in the undo history, so it is taken
    // back by hand before the comparison with the first snapshot.
    a->setStart(0.0);
    b->setStart(0.0);
    EXPECT_EQ(stateOf({drums, perc}), before);

    // A part made, then dissolved again through the menu.
    select({a, b});
    ASSERT_TRUE(eventsToPart());
    MAudioPartEvent* onDrums = onlyPart(drums);
    MAudioPartEvent* onPerc = onlyPart(perc);
    ASSERT_TRUE(onDrums && onPerc);
    // Dissolving works on the parts, so they are selected in place of the events they were made
    // from.
    select({onDrums, onPerc});
    EXPECT_EQ(send("Audio", "Dissolve Part", true), 1);
    EXPECT_EQ(send("Audio", "Dissolve Part", false), 1);
    ASSERT_EQ(eventsOn(drums).size(), 1u);
    ASSERT_EQ(eventsOn(perc).size(), 1u);
    EXPECT_NEAR(globalEnd(eventsOn(drums)[0]), 4.0, 1e-9);
    // Two steps are taken back: first the dissolve, then the making of the parts.
    history()->undo();
    history()->undo();
    EXPECT_EQ(stateOf({drums, perc}), before);

    // The clip as a loop: both events become sliced parts, and undo brings them back.
    take->setLoopTempo(120.0);
    // The loop ends at 4 s, which closes the last slice after the hitpoint at 3 s.
    take->setMarkerPosition(PAudioClip::kLoopRight, int64_t(4 * kArrangeRate));
    // Just one event is selected, yet the event on the other track plays the same clip and is
    // sliced with it.
    select({a});
    EXPECT_EQ(send("Hitpoints", "Create Audio Slices", true), 1);
    EXPECT_EQ(send("Hitpoints", "Create Audio Slices", false), 1);
    MAudioPartEvent* sliced = onlyPart(drums);
    ASSERT_NE(sliced, nullptr);
    ASSERT_NE(onlyPart(perc), nullptr);
    EXPECT_EQ(eventsOn(sliced).size(), 3u) << "0-1 s, 1-3 s and 3-4 s of the loop";
    history()->undo();
    // Compares pointers: the undo must put back the original events, not equal copies.
    EXPECT_EQ(eventsOn(drums), std::vector<MEvent*>{a});
    EXPECT_EQ(eventsOn(perc), std::vector<MEvent*>{b});
}

}} // namespace
} // namespace lumetra::test
