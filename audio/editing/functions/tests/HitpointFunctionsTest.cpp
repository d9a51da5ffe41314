// The hitpoint commands on a project of two audio tracks: the slice points of a loop (each 50-frame
// rule at its bound, one below and one above), "Create Audio Slices" replacing the clip's events by
// sliced parts that follow the project's tempo, a second run refreshing them, the groove read back
// from the quantize presets, "Divide Audio Events" at the hits inside the events, and each change
// one undo step that restores the bytes.
#include "audio/editing/functions/tests/ArrangeTestSupport.h"
#include "audio/files/formats/AiffRexData.h"
#include "foundation/presets/FPresetList.h"
#include "midi/setup/MMidiQuantize.h"
#include "transport/TTempoMap.h"

#include <cmath>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kLoopFrames = 88200.0; // two seconds: four beats at 120 BPM

class HitpointFunctionsTest : public ArrangeFixture {
protected:
    void SetUp() override
    {
        ArrangeFixture::SetUp();
        drums = addTrack("Drums");
        perc = addTrack("Perc");
    }
    // A loop clip at 120 BPM with hits at the frames.
    PAudioClip* loop(std::initializer_list<double> hits, const char* name = "Loop", double seconds = 2.0)
    {
        PAudioClip* made = clip(name, seconds);
        made->setLoopTempo(120.0);
        addHits(made, hits);
        return made;
    }
    // Slice events of the part's node with their global starts (seconds), offsets and lengths
    // (frames).
    struct Slice {
        double start, offset, length;
    };
    std::vector<Slice> slicesOf(MEvent* track, MEvent* part) const
    {
        MContext inside(*contextOf(track), part);
        std::vector<Slice> slices;
        for (MEvent* event : eventsOf(part->getNode()))
            slices.push_back({inside.eventStartToGlobal(event), event->getOffset(), event->getLength()});
        return slices;
    }

    MAudioTrackEvent* drums = nullptr;
    MAudioTrackEvent* perc = nullptr;
};

// The loop's slice points: the worked 88200-frame loop, then each margin rule at its bound.
TEST_F(HitpointFunctionsTest, SlicePointsFollowTheLoopAndItsMargins)
{
    struct Row {
        const char* what;
        std::vector<double> hits;
        int64_t loopStart, loopEnd;
        std::vector<int32_t> frames;
        std::vector<double> ticks;
    };
    const double t = 480.0 / 22050.0; // ticks per frame at 120 BPM and 44100 Hz
    const Row rows[] = {
        {"worked loop",
         {10, 22050, 44100, 66150},
         0,
         88200,
         {10, 22050, 44100, 66150, 88200},
         {10 * t, 480, 960, 1440}},
        {"first hit past the start", {1000, 44100}, 0, 88200, {0, 1000, 44100, 88200}, {0, 1000 * t, 960}},
        {"first hit 50 past the start", {1050, 44100}, 1000, 88200, {1050, 44100, 88200}, {50 * t, 43100 * t}},
        {"first hit 51 past the start", {1051, 44100}, 1000, 88200, {1000, 1051, 44100, 88200}, {0, 51 * t, 43100 * t}},
        {"a hit 30 after the end, then one far after",
         {22050, 80030, 80200},
         0,
         80000,
         {0, 22050, 80030, 80000},
         {0, 480, 80030 * t}},
        {"a hit 50 after the end is taken",
         {22050, 80050, 80200},
         0,
         80000,
         {0, 22050, 80050, 80000},
         {0, 480, 80050 * t}},
        {"a hit 51 after the end closes the list", {22050, 80051}, 0, 80000, {0, 22050, 80000}, {0, 480}},
        {"last hit 51 before the end", {22050, 79949}, 0, 80000, {0, 22050, 79949, 80000}, {0, 480, 79949 * t}},
        {"last hit 50 before the end", {22050, 79950}, 0, 80000, {0, 22050, 79950}, {0, 480, 79950 * t}},
        {"last hit 49 before the end", {22050, 79951}, 0, 80000, {0, 22050, 79951}, {0, 480, 79951 * t}},
        {"a hit before the loop is no point", {500, 1997, 30000}, 2000, 80000, {2000, 30000, 80000}, {0, 28000 * t}},
        {"a hit two frames before the loop is", {1998, 30000}, 2000, 80000, {1998, 30000, 80000}, {-2 * t, 28000 * t}},
        {"a single hit at the start", {0}, 0, 80000, {0, 80000}, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PAudioClip* made = clip("Loop", 2.0);
        made->setLoopTempo(120.0);
        made->setMarkerPosition(PAudioClip::kLoopLeft, row.loopStart);
        made->setMarkerPosition(PAudioClip::kLoopRight, row.loopEnd);
        for (double hit : row.hits)
            addHits(made, {hit});
        std::vector<int32_t> frames;
        std::vector<double> ticks;
        ASSERT_TRUE(collectSlicePoints(made, false, frames, ticks));
        EXPECT_EQ(frames, row.frames);
        ASSERT_EQ(ticks.size(), row.ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], row.ticks[i], 1e-9) << i;
    }
}

TEST_F(HitpointFunctionsTest, NoSlicePointsWithoutTempoLoopOrActiveHits)
{
    struct Row {
        const char* what;
        double tempo;
        int64_t loopStart, loopEnd;
        bool disabled;
        bool expected;
    };
    const Row rows[] = {
        {"fine", 120.0, 0, 88200, false, true},
        {"no tempo", 0.0, 0, 88200, false, false},
        {"a negative tempo", -1.0, 0, 88200, false, false},
        {"an empty loop", 120.0, 1000, 1000, false, false},
        {"a loop one frame long", 120.0, 1000, 1001, false, true},
        {"only disabled hits", 120.0, 0, 88200, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PAudioClip* made = clip("Loop", 2.0);
        made->setLoopTempo(row.tempo);
        made->setMarkerPosition(PAudioClip::kLoopLeft, row.loopStart);
        made->setMarkerPosition(PAudioClip::kLoopRight, row.loopEnd);
        auto* hit = new MHitPointEvent(1000, 0.9);
        if (row.disabled)
            hit->setFlag(MHitPointEvent::kMuteFlag, true);
        made->addEvent(hit);
        std::vector<int32_t> frames{1};
        std::vector<double> ticks{1.0};
        EXPECT_EQ(collectSlicePoints(made, true, frames, ticks), row.expected);
        EXPECT_TRUE(frames.empty()) << "a check fills nothing";
        EXPECT_EQ(collectSlicePoints(made, false, frames, ticks), row.expected);
    }
}

// The worked loop's events on two tracks become sliced parts whose slices sit on the beats of the
// project's tempo (90 BPM, not the loop's 120); an event of another clip and the slice data stay
// out of the undo step, which brings every event back byte for byte.
TEST_F(HitpointFunctionsTest, SlicesReplaceTheClipsEventsByPartsOnTheBeat)
{
    root->getTempoMap()->setRehearsalTempo(90.0f);
    root->getTempoMap()->setRehearsalMode(true);
    PAudioClip* made = loop({10, 22050, 44100, 66150});
    PAudioClip* other = loop({1000}, "Other");
    MAudioEvent* first = put(drums, made, 4.0, 6.0);
    MAudioEvent* second = put(perc, made, 8.0, 10.0);
    MAudioEvent* untouched = put(perc, other, 0.0, 2.0);
    editor->select({first});
    EXPECT_EQ(send("Hitpoints", "Create Audio Slices", true), 1);
    EXPECT_EQ(made->getRexData(), nullptr) << "a check stores nothing";

    // The clip's events carry their clip, so the bytes to come back to hold the slice data the run
    // stores outside the undo step: the worked loop's four slices.
    auto* data = new AiffRexData;
    data->tempo = 120.0;
    data->ticksPerQuarter = 480;
    const uint32_t starts[] = {10, 22050, 44100, 66150};
    const uint32_t lengths[] = {22040, 22050, 22050, 22050};
    for (size_t i = 0; i < 4; ++i)
        data->addSlice({starts[i], lengths[i], double(starts[i]) / kArrangeRate / (60.0 / 120.0) * 480.0});
    made->setRexData(data);
    const TrackState before = stateOf({drums, perc});

    EXPECT_EQ(send("Hitpoints", "Create Audio Slices"), 1);
    ASSERT_EQ(history()->countUndoActions(), 1);
    EXPECT_STREQ(history()->getUndoAction()->getDescription().text(), "Create Audio Slices");
    EXPECT_EQ(made->getRexData(), data) << "the slices it found are those stored";
    EXPECT_EQ(other->getRexData(), nullptr);

    const double beat = 60.0 / 90.0;
    for (auto [track, at] : {std::pair<MEvent*, double>{drums, 4.0}, {perc, 8.0}}) {
        SCOPED_TRACE(track->getName());
        MAudioPartEvent* part = nullptr;
        for (MEvent* event : eventsOf(track->getNode()))
            if (auto* found = dynamic_cast<MAudioPartEvent*>(event))
                part = found;
        ASSERT_NE(part, nullptr);
        EXPECT_NEAR(span(track, part).first, at, 1e-9);
        const std::vector<Slice> slices = slicesOf(track, part);
        ASSERT_EQ(slices.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(slices[i].start, at + data->slices[i].position / 480.0 * beat, 1e-6) << i;
            EXPECT_EQ(slices[i].offset, double(data->slices[i].start)) << i;
            EXPECT_EQ(slices[i].length, double(data->slices[i].length)) << i;
        }
    }
    EXPECT_EQ(untouched->getParentNode(), perc->getNode());
    EXPECT_EQ(first->getParentNode(), nullptr);

    history()->undo();
    EXPECT_EQ(stateOf({drums, perc}), before);
    EXPECT_NE(made->getRexData(), nullptr) << "the slice data is no part of the undo step";
    history()->redo();
    EXPECT_EQ(second->getParentNode(), nullptr);
    EXPECT_EQ(drums->getNode()->getEventCount(), 1);
}

// A second run keeps the stored slice data and makes the existing sliced parts' slices anew; a
// plain event inside a part and a slice event on a track are left alone.
TEST_F(HitpointFunctionsTest, ASecondRunRefreshesTheSlicedParts)
{
    PAudioClip* made = loop({10, 22050, 44100, 66150});
    MAudioEvent* event = put(drums, made, 0.0, 2.0);
    MAudioPartEvent* plainPart = putPart(perc, 10.0, 14.0);
    MAudioEvent* inPlainPart = putInPart(plainPart, made, 0.0, 2.0);
    MAudioEvent* looseSlice = put(perc, made, 20.0, 21.0);
    looseSlice->getAttributes().setInt64(MAudioEventOperations::kRexSliceAttribute, 1);
    editor->select({event});
    ASSERT_EQ(send("Hitpoints", "Create Audio Slices"), 1);
    CmObject* stored = made->getRexData();
    MEvent* part = drums->getNode()->getEvent(0);
    ASSERT_TRUE(dynamic_cast<MAudioPartEvent*>(part));
    const std::vector<MEvent*> oldSlices = eventsOf(part->getNode());
    const Bytes inPlainBytes = write(inPlainPart);
    const Bytes looseBytes = write(looseSlice);

    editor->select({part});
    ASSERT_EQ(send("Hitpoints", "Create Audio Slices"), 1);
    EXPECT_EQ(made->getRexData(), stored) << "equal slice data is not replaced";
    EXPECT_EQ(drums->getNode()->getEvent(0), part) << "the part stays, its slices are new";
    const std::vector<MEvent*> newSlices = eventsOf(part->getNode());
    ASSERT_EQ(newSlices.size(), 4u);
    for (MEvent* slice : newSlices)
        EXPECT_EQ(std::find(oldSlices.begin(), oldSlices.end(), slice), oldSlices.end());
    EXPECT_EQ(write(inPlainPart), inPlainBytes);
    EXPECT_EQ(inPlainPart->getParentNode(), plainPart->getNode());
    EXPECT_EQ(write(looseSlice), looseBytes);
    EXPECT_EQ(looseSlice->getParentNode(), perc->getNode());
    history()->undo();
    EXPECT_EQ(eventsOf(part->getNode()), oldSlices);
}

// A clip that cannot be sliced is skipped; when none can, the command is disabled and fails.
TEST_F(HitpointFunctionsTest, SlicesNeedAClipThatCanBeSliced)
{
    PAudioClip* noTempo = clip("Take", 2.0);
    addHits(noTempo, {1000});
    PAudioClip* noHits = loop({});
    MAudioEvent* a = put(drums, noTempo, 0.0, 2.0);
    MAudioEvent* b = put(perc, noHits, 0.0, 2.0);
    editor->select({a, b});
    EXPECT_EQ(send("Hitpoints", "Create Audio Slices", true), -1);
    EXPECT_EQ(send("Hitpoints", "Create Audio Slices"), -1);
    EXPECT_EQ(history()->countUndoActions(), 0);
    editor->select({});
    EXPECT_EQ(send("Hitpoints", "Create Audio Slices", true), -1);
    EXPECT_EQ(send("Hitpoints", "Quantize Audio", true), -1) << "never offered";
}

// The groove of the sample editor's clip goes into the quantize presets, where MIDI quantize reads
// it back; a last hit within 50 frames of the loop's end gives no tick.
TEST_F(HitpointFunctionsTest, GrooveQuantizeIsStoredAsAPreset)
{
    struct Row {
        const char* what;
        std::vector<double> hits;
        std::vector<double> positions;
    };
    const double t = 480.0 / 22050.0;
    const Row rows[] = {
        {"worked loop", {10, 22050, 44100, 66150}, {10 * t, 480, 960, 1440}},
        {"last hit just before the end", {22050, 44100, 88160}, {0, 480, 960}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PAudioClip* made = clip("Beat Ä", 2.0);
        made->setLoopTempo(120.0);
        for (double hit : row.hits)
            addHits(made, {hit});
        ArrangeEditor sampleEditor;
        auto* context = new MEditContext(root, made);
        sampleEditor.addContext(context);
        context->release();
        FReleasedPtr<GAction> action(new GAction("Hitpoints", "Create Groove Quantize"));
        FPresetList* presets = MMidiQuantize::getPresetList();
        const int32_t count = presets->getPresetCount();
        EXPECT_EQ(MAudioEventOperations::get().handleAction(sampleEditor, *action, true), 1);
        EXPECT_EQ(presets->getPresetCount(), count);
        EXPECT_EQ(MAudioEventOperations::get().handleAction(sampleEditor, *action, false), 1);
        ASSERT_EQ(presets->getPresetCount(), count + 1);
        EXPECT_STREQ(presets->getPresetName(count), "Beat Ä Sliced");
        EXPECT_TRUE(presets->isModifiable(count));
        auto* pattern = dynamic_cast<MQuantizePattern*>(presets->getPresetObject(count));
        ASSERT_NE(pattern, nullptr);
        ASSERT_EQ(pattern->getPositions().size(), row.positions.size());
        for (size_t i = 0; i < row.positions.size(); ++i)
            EXPECT_NEAR(pattern->getPositions()[i], row.positions[i], 1e-9) << i;
        EXPECT_EQ(history()->countUndoActions(), 0) << "not undoable";
    }
    // Outside the sample editor there is no groove.
    MAudioEvent* event = put(drums, clips.back(), 0.0, 1.0);
    editor->select({event});
    EXPECT_EQ(send("Hitpoints", "Create Groove Quantize", true), -1);
}

// The worked 2-4 s event with a 1 s offset and hits at 0.5, 1, 2 and 3.5 s of its clip is split at
// 3 s only; hits at an event's borders, or outside it, split nothing.
TEST_F(HitpointFunctionsTest, DivideSplitsAtTheHitsStrictlyInsideTheEvents)
{
    struct Row {
        const char* what;
        double start, end, offset;
        std::vector<double> hitSeconds; // clip positions
        std::vector<double> pieces;     // starts of the pieces afterwards
    };
    const Row rows[] = {
        {"worked event", 2.0, 4.0, 1.0, {0.5, 1.0, 2.0, 3.5}, {2.0, 3.0}},
        {"hits at both borders", 2.0, 4.0, 0.0, {0.0, 2.0}, {2.0}},
        {"a hit one frame inside each border",
         2.0,
         4.0,
         0.0,
         {1 / kArrangeRate, 2.0 - 1 / kArrangeRate},
         {2.0, 2.0 + 1 / kArrangeRate, 4.0 - 1 / kArrangeRate}},
        {"all hits outside", 2.0, 4.0, 0.0, {3.0, 5.0}, {2.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MAudioTrackEvent* track = addTrack("Take");
        PAudioClip* made = clip("Take", 10.0);
        for (double seconds : row.hitSeconds)
            addHits(made, {std::round(seconds * kArrangeRate)});
        MAudioEvent* event = put(track, made, row.start, row.end, row.offset);
        const TrackState before = stateOf({track});
        editor->select({event});
        const int32_t steps = history()->countUndoActions();
        EXPECT_EQ(send("Hitpoints", "Divide Audio Events", true), 1);
        EXPECT_EQ(send("Hitpoints", "Divide Audio Events"), 1);
        std::vector<double> starts;
        for (MEvent* piece : eventsOf(track->getNode()))
            starts.push_back(span(track, piece).first);
        ASSERT_EQ(starts.size(), row.pieces.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], row.pieces[i], 1e-9) << i;
        if (row.pieces.size() > 1) {
            EXPECT_EQ(history()->countUndoActions(), steps + 1);
            EXPECT_NEAR(span(track, eventsOf(track->getNode()).back()).second, row.end, 1e-9);
            history()->undo();
        }
        EXPECT_EQ(stateOf({track}), before);
    }
}

// Events on two tracks divide in one step; an event whose clip has no active hit among the targets
// refuses the whole command; the sample editor divides every placed event of its clip and is
// disabled for a clip without hits.
TEST_F(HitpointFunctionsTest, DivideCoversTracksAndTheSampleEditor)
{
    PAudioClip* made = clip("Take", 10.0);
    addHits(made, {1.0 * kArrangeRate, 3.0 * kArrangeRate});
    PAudioClip* bare = clip("Bare", 10.0);
    MAudioEvent* a = put(drums, made, 0.0, 4.0);
    MAudioEvent* b = put(perc, made, 10.0, 14.0);
    MAudioEvent* c = put(perc, bare, 20.0, 24.0);
    const TrackState before = stateOf({drums, perc});

    editor->select({a, c});
    EXPECT_EQ(send("Hitpoints", "Divide Audio Events"), -1);
    EXPECT_EQ(stateOf({drums, perc}), before);
    EXPECT_EQ(history()->countUndoActions(), 0);

    editor->select({a, b});
    EXPECT_EQ(send("Hitpoints", "Divide Audio Events"), 1);
    EXPECT_EQ(drums->getNode()->getEventCount(), 3);
    EXPECT_EQ(perc->getNode()->getEventCount(), 4);
    EXPECT_EQ(history()->countUndoActions(), 1);
    history()->undo();
    EXPECT_EQ(stateOf({drums, perc}), before);

    // A selected part's events divide too, at 32 s and 34 s (the event lies at 31-35 s with its
    // content from 31 s).
    MAudioTrackEvent* keys = addTrack("Keys");
    MAudioPartEvent* part = putPart(keys, 30.0, 40.0);
    MAudioEvent* inside = putInPart(part, made, 1.0, 5.0);
    editor->select({part});
    EXPECT_EQ(send("Hitpoints", "Divide Audio Events"), 1);
    const std::vector<MEvent*> pieces = eventsOf(part->getNode());
    ASSERT_EQ(pieces.size(), 3u);
    MContext inPart(*contextOf(keys), part);
    EXPECT_NEAR(inPart.eventStartToGlobal(pieces[1]), 32.0, 1e-9);
    EXPECT_NEAR(inPart.eventStartToGlobal(pieces[2]), 34.0, 1e-9);
    history()->undo();
    EXPECT_EQ(eventsOf(part->getNode()), std::vector<MEvent*>{inside});

    for (auto [target, expected] : {std::pair<PAudioClip*, int32_t>{made, 1}, {bare, -1}}) {
        ArrangeEditor sampleEditor;
        auto* context = new MEditContext(root, target);
        sampleEditor.addContext(context);
        context->release();
        FReleasedPtr<GAction> action(new GAction("Hitpoints", "Divide Audio Events"));
        EXPECT_EQ(MAudioEventOperations::get().handleAction(sampleEditor, *action, true), expected);
    }
    ArrangeEditor sampleEditor;
    auto* context = new MEditContext(root, made);
    sampleEditor.addContext(context);
    context->release();
    FReleasedPtr<GAction> action(new GAction("Hitpoints", "Divide Audio Events"));
    EXPECT_EQ(MAudioEventOperations::get().handleAction(sampleEditor, *action, false), 1);
    EXPECT_EQ(drums->getNode()->getEventCount(), 3);
    EXPECT_EQ(perc->getNode()->getEventCount(), 4);
    EXPECT_EQ(part->getNode()->getEventCount(), 1) << "no part editor holds the part's events";
    history()->undo();
    EXPECT_EQ(stateOf({drums, perc}), before);
}

}} // namespace
} // namespace lumetra::test
