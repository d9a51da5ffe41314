// The audio events' operations: what they accept, the events made for dropped clips,
// regions and REX loops (slices collapsed, bounds of the slice list, parts rounded to whole
// bars at any tempo), copies taken into another project's pool, a dropped clip put on one or
// every event of a shared clip, the empty part, and the time-stretch tool's stretches of an
// event and a part (over the scripted stretch library; a stretch that changes nothing
// leaves the event alone).
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/PTimeStretchPostCommand.h"
#include "audio/fades/MCrossFade.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/processing/timepitch/tests/TimePitchTestSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MEventOperations.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackList.h"
#include "model/PPool.h"
#include "devices/core/PortReference.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TTempoMap.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// The node's events in its order.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    return MEventOperations::readEvents(node ? node->createAccessor(MAccessor::kRead) : nullptr);
}

class EventOperationsTest : public TimePitchFixture {
protected:
    void SetUp() override
    {
        TimePitchFixture::SetUp();
        installAudioEventOperations();
        installAudioPartOperations();
        root = makeRoot();
    }
    void TearDown() override
    {
        for (CmObject* object : held)
            object->release();
        held.clear();
        PPool::resetForTesting();
        MProject::resetForTesting();
        for (MRoot* made : roots)
            made->release();
        TimePitchFixture::TearDown();
    }
    MRoot* makeRoot()
    {
        auto* made = new MRoot(nullptr, "Tracks");
        made->setFlag(MRoot::kUnattached, false);
        made->setLength(600.0);
        made->setSampleRate(float(kRate));
        FReleasedPtr<FNPath> project(projectFolder());
        made->setWorkingDirectory(project.get());
        roots.push_back(made);
        return made;
    }
    // An audio track of the root, and the context of its node (the caller's reference).
    MContext* track(MRoot* in, const char* name = "Drums")
    {
        auto* event = new MAudioTrackEvent(in, PortReference(), name);
        EXPECT_TRUE(in->getTrackList()->addEvent(event));
        MContext* context = MContext::createForNode(event->getNode());
        EXPECT_NE(context, nullptr);
        held.push_back(context);
        return context;
    }
    // A clip over a new file of `seconds` of a ramp; in the root's pool when asked.
    PAudioClip* clip(double seconds, MRoot* pooled = nullptr)
    {
        std::vector<float> samples(size_t(seconds * kRate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(i % 1000) / 2000.0f;
        PAudioClip* made = makeClip(samples, 1, kRate);
        held.push_back(made);
        if (pooled) {
            EXPECT_TRUE(pooled->getPool()->addMedia(made));
        }
        return made;
    }
    MAudioEventOperations& operations() { return MAudioEventOperations::get(); }
    // Performs the macro as the editors perform a stretch: marked as one, so that the
    // events over a changed clip are not resized a second time.
    void performStretch(MMacroCommand* macro)
    {
        FReleasedPtr<GAction> action(new GAction("Edit", "Command"));
        action->addIntAttribute("Time Stretched", 1);
        macro->performWithAction(action.get(), "Time Stretch", root);
    }
    void setTempo(float bpm)
    {
        root->getTempoTrack()->setTempo(0.0, bpm, 0);
        ASSERT_FLOAT_EQ(root->getTempoMap()->getTempoAtSeconds(0.0), bpm);
    }
    double barSeconds(double bpm, double bars = 1.0) const { return bars * 4.0 * 60.0 / bpm; }

    MRoot* root = nullptr;
    std::vector<MRoot*> roots;
    std::vector<CmObject*> held;
};

// Slices of one quarter each at the loop's 120 BPM: `count` of them, the data's ticks per
// quarter given.
AiffRexData* quarterSlices(int32_t count, int32_t ticksPerQuarter)
{
    auto* data = new AiffRexData;
    data->tempo = 120.0;
    data->ticksPerQuarter = ticksPerQuarter;
    for (int32_t i = 0; i < count; ++i)
        data->addSlice({uint32_t(i * 22050), 22050, double(i) * ticksPerQuarter});
    return data;
}

TEST_F(EventOperationsTest, EventsPartsAndClipsOutsideTheTrashAreAccepted)
{
    PAudioClip* take = clip(1.0, root);
    PAudioClip* trashed = clip(1.0, root);
    ASSERT_TRUE(root->getPool()->moveToTrash(trashed));
    FReleasedPtr<MAudioEvent> event(new MAudioEvent(take));
    FReleasedPtr<MAudioPartEvent> part(new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds)));
    FReleasedPtr<PRegionClip> region(new PRegionClip(take, nullptr, 0, 100));
    FReleasedPtr<PRegionClip> trashedRegion(new PRegionClip(trashed, nullptr, 0, 100));
    FReleasedPtr<AiffRexData> other(new AiffRexData);
    EXPECT_TRUE(operations().canAccept(event.get()));
    EXPECT_TRUE(operations().canAccept(part.get()));
    EXPECT_TRUE(operations().canAccept(take));
    EXPECT_TRUE(operations().canAccept(region.get()));
    EXPECT_FALSE(operations().canAccept(trashed));
    EXPECT_FALSE(operations().canAccept(trashedRegion.get()));
    EXPECT_FALSE(operations().canAccept(other.get()));
    EXPECT_FALSE(operations().canAccept(nullptr));

    MContext* drums = track(root);
    EXPECT_EQ(operations().createEventFor(*drums, trashed, 1.0), nullptr) << "nothing is made from the trash";
    EXPECT_EQ(operations().createEventFor(*drums, other.get(), 1.0), nullptr);
}

// A plain clip becomes an event over the whole clip at the position; a clip of no pool joins
// the project's; a clip of another project's pool is copied into this one.
TEST_F(EventOperationsTest, ADroppedClipBecomesAnEventInTheProjectsPool)
{
    MContext* drums = track(root);
    PAudioClip* loose = clip(2.0);
    FReleasedPtr<MEvent> made(operations().createEventFor(*drums, loose, 3.0));
    auto* event = dynamic_cast<MAudioEvent*>(made.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getClip(), loose);
    EXPECT_EQ(loose->getOwner(), root->getPool());
    EXPECT_DOUBLE_EQ(drums->eventStartToGlobal(event), 3.0);
    EXPECT_EQ(event->getLength(), 2.0 * kRate);
    EXPECT_EQ(event->getOffset(), 0.0);

    MRoot* elsewhere = makeRoot();
    PAudioClip* foreign = clip(1.0, elsewhere);
    FReleasedPtr<MEvent> copied(operations().createEventFor(*drums, foreign, 0.0));
    auto* copy = dynamic_cast<MAudioEvent*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getClip(), foreign);
    EXPECT_EQ(copy->getClip()->getOwner(), root->getPool());
    EXPECT_EQ(foreign->getOwner(), elsewhere->getPool()) << "the other project keeps its clip";
    EXPECT_EQ(root->getPool()->findEntry(copy->getClip()) != nullptr, true);
    // Dropped again, the equal item is reused.
    FReleasedPtr<MEvent> again(operations().createEventFor(*drums, foreign, 0.0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<MAudioEvent*>(again.get())->getClip(), copy->getClip());
}

// A region becomes an event over its range named by its marker; a snap point outside the
// range goes back to the event's start.
TEST_F(EventOperationsTest, ADroppedRegionBecomesAnEventOverItsRange)
{
    MContext* drums = track(root);
    PAudioClip* take = clip(4.0, root);
    auto* marker = new MRegionMarker(kRate, 2.0 * kRate, "Chorus \xe9t\xe9");
    held.push_back(marker);
    FReleasedPtr<PRegionClip> region(new PRegionClip(take, marker, 0, 0));
    FReleasedPtr<MEvent> made(operations().createEventFor(*drums, region.get(), 5.0));
    auto* event = dynamic_cast<MAudioEvent*>(made.get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getClip(), take);
    EXPECT_STREQ(event->getDescription(), "Chorus \xe9t\xe9");
    EXPECT_EQ(event->getOffset(), kRate);
    EXPECT_EQ(event->getLength(), 2.0 * kRate);
    EXPECT_DOUBLE_EQ(drums->eventStartToGlobal(event), 5.0);
    EXPECT_EQ(event->getClipSnapPoint(), kRate) << "the snap point at 0 lay before the range";
    EXPECT_EQ(event->getAttributes().getInt64Value(MAudioEventOperations::kRexSliceAttribute), 0);
}

// Two bars of a REX loop give a part two bars long at any tempo, dropped on a bar line or
// inside a bar; an empty track switches to the musical domain, one with events keeps its own.
TEST_F(EventOperationsTest, ARexLoopOfTwoBarsGivesAPartOfTwoBarsAtAnyTempo)
{
    struct Case {
        float bpm;
        double dropQuarters; // where the loop is dropped, in quarters
        bool emptyTrack;
    };
    const Case cases[] = {
        {120.0f, 4.0, true}, {120.0f, 5.0, true}, {60.0f, 4.0, true},  {60.0f, 6.5, true},
        {97.5f, 0.0, true},  {97.5f, 9.0, true},  {133.0f, 4.0, false}, {133.0f, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bpm) + " BPM at quarter " + std::to_string(c.dropQuarters));
        setTempo(c.bpm);
        MContext* drums = track(root);
        if (!c.emptyTrack) {
            auto* other = new MAudioEvent(clip(0.5, root));
            other->setLength(0.5 * kRate);
            other->setStart(100.0);
            ASSERT_TRUE(drums->getNode()->addEvent(other));
        }
        PAudioClip* loop = clip(4.0, root);
        loop->setRexData(quarterSlices(8, 960));
        const double at = c.dropQuarters * 60.0 / c.bpm;
        FReleasedPtr<MEvent> made(operations().createEventFor(*drums, loop, at));
        auto* part = dynamic_cast<MAudioPartEvent*>(made.get());
        ASSERT_NE(part, nullptr);
        EXPECT_STREQ(part->getName(), (std::string(loop->getName().text()) + " Sliced").c_str());
        EXPECT_EQ(drums->getNode()->getDomain().isMusical(), c.emptyTrack);
        FReleasedPtr<MContext> frame(MContext::createForNode(drums->getNode()));
        ASSERT_NE(frame, nullptr);
        EXPECT_NEAR(frame->eventStartToGlobal(part), at, 1e-9);
        EXPECT_NEAR(frame->eventEndToGlobal(part) - at, barSeconds(c.bpm, 2.0), 1e-6);
        const std::vector<MEvent*> slices = eventsOf(part->getNode());
        ASSERT_EQ(slices.size(), 8u);
        MContext inner(*frame, part);
        for (size_t i = 0; i < slices.size(); ++i) {
            auto* slice = dynamic_cast<MAudioEvent*>(slices[i]);
            ASSERT_NE(slice, nullptr);
            EXPECT_EQ(slice->getAttributes().getInt64Value(eventAttributeId("Rex!")), 1);
            EXPECT_NEAR(inner.eventStartToGlobal(slice), at + double(i) * 60.0 / c.bpm, 1e-6) << i;
            EXPECT_EQ(slice->getOffset(), double(i) * 22050.0);
            EXPECT_EQ(slice->getLength(), 22050.0);
        }
    }
    EXPECT_EQ(MAudioEventOperations::kRexSliceAttribute, eventAttributeId("Rex!"));
    EXPECT_EQ(MAudioEventOperations::kRexSliceAttribute, 0x21786552u);
}

// Held modifier keys drop the loop as one plain event; dropped into a part (a context that is
// not a track's) it is one plain event too.
TEST_F(EventOperationsTest, AModifierKeyOrAPartDropsARexLoopAsOnePlainEvent)
{
    MContext* drums = track(root);
    PAudioClip* loop = clip(4.0, root);
    loop->setRexData(quarterSlices(8, 960));
    {
        UController controller;
        controller.setModifierBits(UKeyCode::kShift, true);
        FReleasedPtr<MEvent> made(operations().createEventFor(*drums, loop, 1.0));
        auto* event = dynamic_cast<MAudioEvent*>(made.get());
        ASSERT_NE(event, nullptr) << "Shift held";
        EXPECT_EQ(event->getLength(), 4.0 * kRate);
        EXPECT_FALSE(drums->getNode()->getDomain().isMusical()) << "the track keeps its domain";
    }
    auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
    part->setLength(8.0);
    ASSERT_TRUE(drums->getNode()->addEvent(part));
    MContext inside(*drums, part);
    FReleasedPtr<MEvent> made(operations().createEventFor(inside, loop, 1.0));
    ASSERT_NE(dynamic_cast<MAudioEvent*>(made.get()), nullptr) << "into a part";
    FReleasedPtr<MEvent> sliced(operations().createEventFor(*drums, loop, 1.0));
    EXPECT_NE(dynamic_cast<MAudioPartEvent*>(sliced.get()), nullptr) << "no key held, onto the track";
}

// The slice list as a file may give it: slices sharing a tick make one event (the later),
// ticks per quarter 480 or other, slices past the audio dropped, no tick unit no part; and
// the rounding to whole bars at its bound (half a bar from a bar line gives length 0).
TEST_F(EventOperationsTest, SliceListsAreCheckedAndPartsRoundToTheNearestBar)
{
    setTempo(120.0f);
    struct Slices {
        const char* what;
        int32_t ticksPerQuarter;
        std::vector<AiffRexData::Slice> slices;
        std::vector<std::pair<double, double>> expected; // (offset frames, start quarters)
        double bars;                                     // < 0: no part
    };
    const int64_t frames = int64_t(4.0 * kRate);
    const Slices cases[] = {
        {"a shared tick keeps the later slice", 480, {{0, 100, 0.0}, {1000, 100, 0.0}, {2000, 100, 480.0}},
         {{1000.0, 0.0}, {2000.0, 1.0}}, 0.0},
        // Ends a little past half a bar from the bar line: one bar.
        {"ticks per quarter 960 are halved", 960, {{0, 100, 0.0}, {5000, 100, 1920.0}}, {{0.0, 0.0}, {5000.0, 2.0}}, 1.0},
        {"a slice ending at the clip's end stays", 480, {{uint32_t(frames - 100), 100, 0.0}}, {{double(frames - 100), 0.0}},
         0.0},
        {"a slice one frame past the end is dropped", 480, {{0, 100, 0.0}, {uint32_t(frames - 100), 101, 480.0}},
         {{0.0, 0.0}}, 0.0},
        {"a slice starting at the end is dropped", 480, {{uint32_t(frames), 1, 0.0}}, {}, -1.0},
        {"no tick unit", 0, {{0, 100, 0.0}}, {}, -1.0},
        {"no slices", 480, {}, {}, -1.0},
        // One slice of half a bar (2 quarters, 1 s at 120 BPM) from a bar line: length 0.
        {"half a bar rounds down", 480, {{0, 44100, 0.0}}, {{0.0, 0.0}}, 0.0},
        // 961 ticks of 1920: past the half, one bar.
        {"just past half a bar rounds up", 480, {{0, 44146, 0.0}}, {{0.0, 0.0}}, 1.0},
        {"a bar less a tick rounds to a bar", 480, {{0, 88154, 0.0}}, {{0.0, 0.0}}, 1.0},
    };
    for (const Slices& c : cases) {
        SCOPED_TRACE(c.what);
        MContext* drums = track(root);
        PAudioClip* loop = clip(4.0, root);
        auto* data = new AiffRexData;
        data->tempo = 120.0;
        data->ticksPerQuarter = c.ticksPerQuarter;
        for (const AiffRexData::Slice& slice : c.slices)
            data->addSlice(slice);
        loop->setRexData(data);
        FReleasedPtr<MAudioPartEvent> part(sliceRexClip(*drums, loop, 2.0));
        if (c.bars < 0.0) {
            EXPECT_EQ(part, nullptr);
            continue;
        }
        ASSERT_NE(part, nullptr);
        EXPECT_NEAR(drums->eventEndToGlobal(part.get()) - 2.0, barSeconds(120.0, c.bars), 1e-9);
        const std::vector<MEvent*> slices = eventsOf(part->getNode());
        ASSERT_EQ(slices.size(), c.expected.size());
        MContext inner(*drums, part.get());
        for (size_t i = 0; i < slices.size(); ++i) {
            EXPECT_EQ(slices[i]->getOffset(), c.expected[i].first) << i;
            EXPECT_NEAR(inner.eventStartToGlobal(slices[i]), 2.0 + c.expected[i].second * 0.5, 1e-9) << i;
        }
    }
}

// Copies into another project take their clips into its pool (an equal item is reused); a
// crossfaded pair keeps its crossfade between the copies.
TEST_F(EventOperationsTest, CopiesIntoAnotherProjectAdoptTheirClips)
{
    PAudioClip* take = clip(2.0, root);
    auto* first = new MAudioEvent(take);
    first->setLength(kRate);
    auto* second = new MAudioEvent(take);
    second->setStart(0.9);
    second->setLength(kRate);
    held.push_back(first);
    held.push_back(second);
    auto* crossfade = new MCrossFade(second);
    first->setCrossFade(crossfade);
    crossfade->release();

    MRoot* target = makeRoot();
    for (int32_t option : {0, 2}) {
        SCOPED_TRACE(option);
        CmLinkedList sources;
        sources.add(first);
        sources.add(second);
        CmLinkedList copies;
        copies.setOwnershipMode(CmContainer::kModeOwned);
        ASSERT_TRUE(operations().afterCopy(target, sources, copies, option));
        sources.removeAll();
        ASSERT_EQ(copies.getCount(), 2);
        std::unique_ptr<CmIterator> it(copies.newIterator());
        auto* head = dynamic_cast<MAudioEvent*>(it->next());
        auto* tail = dynamic_cast<MAudioEvent*>(it->next());
        ASSERT_TRUE(head && tail);
        ASSERT_NE(head->getClip(), take);
        EXPECT_EQ(head->getClip()->getOwner(), target->getPool());
        EXPECT_EQ(tail->getClip(), head->getClip()) << "one item for both copies";
        ASSERT_TRUE(head->hasCrossFade());
        EXPECT_EQ(head->getCrossFadeNext(), tail);
        EXPECT_EQ(take->getOwner(), root->getPool());
        EXPECT_EQ(first->getCrossFadeNext(), second) << "the original keeps its own";
    }
    // An audio event is never copied without its content (option 1): the copies fail.
    CmLinkedList sources;
    sources.add(first);
    CmLinkedList copies;
    EXPECT_FALSE(operations().afterCopy(target, sources, copies, 1));
    sources.removeAll();
    EXPECT_EQ(copies.getCount(), 0);
}

// A clip dropped onto an event of a shared clip asks "All" or "Only this"; each answer is
// one "Replace Audio" step, "Cancel" changes nothing; a clip of its own asks nothing.
TEST_F(EventOperationsTest, ADroppedClipReplacesOneOrEveryEventOfTheOldClip)
{
    struct Case {
        const char* press; // null: the old clip has one user
        bool result;
        bool firstReplaced, secondReplaced;
    };
    const Case cases[] = {
        {"All", true, true, true},
        {"Only this", true, true, false},
        {"Cancel", false, false, false},
        {nullptr, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press ? c.press : "one user");
        MContext* drums = track(root);
        PAudioClip* old = clip(2.0, root);
        PAudioClip* dropped = clip(1.0, root);
        auto* first = new MAudioEvent(old);
        first->setLength(kRate);
        ASSERT_TRUE(drums->getNode()->addEvent(first));
        MAudioEvent* second = nullptr;
        if (c.press) {
            second = new MAudioEvent(old);
            second->setStart(3.0);
            second->setLength(kRate);
            ASSERT_TRUE(drums->getNode()->addEvent(second));
        }
        drums->getNode()->addUser(nullptr); // the track uses its node
        alerts.clear();
        if (c.press)
            alerts.press(c.press);
        const int32_t before = root->getActionProcessor()->countUndoActions();
        EXPECT_EQ(operations().replaceClip(*drums, first, dropped), c.result);
        if (c.press) {
            ASSERT_EQ(alerts.records().size(), 1u);
            EXPECT_EQ(alerts.records()[0].request.message,
                      "Do you want to modify all events that refer to the same audio material?");
            EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"All", "Only this", "Cancel"}));
        } else {
            EXPECT_TRUE(alerts.records().empty());
        }
        EXPECT_EQ(first->getClip(), c.firstReplaced ? dropped : old);
        if (second) {
            EXPECT_EQ(second->getClip(), c.secondReplaced ? dropped : old);
        }
        EXPECT_EQ(root->getActionProcessor()->countUndoActions(), before + (c.result ? 1 : 0));
        if (c.result) {
            EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Replace Audio");
            root->getActionProcessor()->undo();
            EXPECT_EQ(first->getClip(), old);
            if (second) {
                EXPECT_EQ(second->getClip(), old);
            }
        }
    }
}

// A locked track takes no clip, and only a clip replaces one.
TEST_F(EventOperationsTest, ALockedTrackOrAnotherObjectReplacesNothing)
{
    MContext* drums = track(root);
    PAudioClip* old = clip(1.0, root);
    auto* event = new MAudioEvent(old);
    event->setLength(kRate);
    ASSERT_TRUE(drums->getNode()->addEvent(event));
    FReleasedPtr<PRegionClip> region(new PRegionClip(clip(1.0, root), nullptr, 0, 100));
    EXPECT_FALSE(operations().replaceClip(*drums, event, region.get()));
    drums->getEvent()->setFlag(MEvent::kSizeLocked, true);
    EXPECT_FALSE(operations().replaceClip(*drums, event, clip(1.0, root)));
    EXPECT_EQ(event->getClip(), old);
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(EventOperationsTest, AnEmptyPartIsNamedAfterItsTrack)
{
    MContext* drums = track(root, "Dr\xfcms");
    FReleasedPtr<MEvent> part(operations().createEvent(*drums, 0));
    ASSERT_NE(dynamic_cast<MAudioPartEvent*>(part.get()), nullptr);
    EXPECT_STREQ(part->getName(), "Dr\xfcms");
    EXPECT_EQ(part->getNode()->getDomain(), drums->getDomain());
    MContext frame(root);
    FReleasedPtr<MAudioPartEvent> unnamed(operations().createEmptyPart(frame));
    EXPECT_STREQ(unnamed->getName(), "Audio");
}

// The time-stretch tool on an event: its end or its start moves to the position, the audio
// stretched by the factor; a stretch that changes nothing leaves the event as it was; no
// length, no stretch.
TEST_F(EventOperationsTest, StretchingAnEventMovesOneBorderToThePosition)
{
    StubLibrary stub = useStub();
    struct Case {
        const char* what;
        double position;
        bool fromStart;
        bool fails;
        double start, seconds; // afterwards
    };
    const Case cases[] = {
        {"the end to 1.5 s", 1.5, false, false, 0.0, 1.5},
        {"the start to 0.5 s", 0.5, true, false, 0.5, 0.5},
        {"the start back to -0.5 s", -0.5, true, false, -0.5, 1.5},
        {"a failed stretch", 1.5, false, true, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MContext* drums = track(root);
        PAudioClip* take = clip(1.0, root);
        auto* event = new MAudioEvent(take);
        event->setLength(kRate);
        ASSERT_TRUE(drums->getNode()->addEvent(event));
        stub.reset();
        if (c.fails)
            stub.script(0, 0, 0, 0);
        FReleasedPtr<MMacroCommand> macro(new MMacroCommand);
        ASSERT_TRUE(event->getOperations()->sizeStretched(event, *drums, macro.get(), c.position, !c.fromStart));
        ASSERT_EQ(macro->getCommandCount(), 3);
        EXPECT_TRUE(macro->containsClass("PAudioProcessCommand"));
        EXPECT_TRUE(macro->containsClass("PTimeStretchPostCommand"));
        performStretch(macro.get());
        EXPECT_NEAR(drums->eventStartToGlobal(event), c.start, 1e-9);
        EXPECT_NEAR(event->getLength() / kRate, c.seconds, 1.0 / kRate);
        EXPECT_EQ(take->getLength(), int64_t(c.seconds * kRate));
    }

    // No stretch: no length left, or a factor of nothing.
    MContext* drums = track(root);
    auto* event = new MAudioEvent(clip(1.0, root));
    event->setLength(kRate);
    ASSERT_TRUE(drums->getNode()->addEvent(event));
    FReleasedPtr<MMacroCommand> macro(new MMacroCommand);
    for (double position : {0.0, -0.1})
        EXPECT_FALSE(operations().stretchToPosition(event, *drums, macro.get(), position, false)) << position;
    for (double position : {1.0, 1.1})
        EXPECT_FALSE(operations().stretchToPosition(event, *drums, macro.get(), position, true)) << position;
    EXPECT_TRUE(macro->isEmpty());
}

// A clip that another event uses is stretched as a copy, which the stretched event then
// plays; the other event keeps the clip and its audio.
TEST_F(EventOperationsTest, StretchingAnEventOfASharedClipStretchesACopy)
{
    useStub();
    MContext* drums = track(root);
    PAudioClip* take = clip(2.0, root);
    auto* first = new MAudioEvent(take);
    first->setLength(kRate);
    auto* second = new MAudioEvent(take);
    second->setStart(5.0);
    second->setOffset(kRate);
    second->setLength(kRate);
    ASSERT_TRUE(drums->getNode()->addEvent(first));
    ASSERT_TRUE(drums->getNode()->addEvent(second));
    drums->getNode()->addUser(nullptr); // the track uses its node
    ASSERT_EQ(take->getUserCount(), 2);
    FReleasedPtr<MMacroCommand> macro(new MMacroCommand);
    ASSERT_TRUE(operations().stretchToPosition(first, *drums, macro.get(), 2.0, false));
    performStretch(macro.get());
    ASSERT_NE(first->getClip(), take);
    EXPECT_EQ(first->getClip()->getOwner(), root->getPool());
    EXPECT_EQ(first->getLength(), 2.0 * kRate);
    EXPECT_EQ(first->getClip()->getLength(), int64_t(3.0 * kRate));
    EXPECT_EQ(second->getClip(), take);
    EXPECT_EQ(take->getLength(), int64_t(2.0 * kRate));
    root->getActionProcessor()->undo();
    EXPECT_EQ(first->getClip(), take);
    EXPECT_EQ(first->getLength(), kRate);
}

// The time-stretch tool on a part: every audio event inside is stretched by the factor and
// moved with it, the part takes the new length; one undo step takes it all back.
TEST_F(EventOperationsTest, StretchingAPartStretchesItsEvents)
{
    useStub();
    MContext* drums = track(root);
    auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
    part->setStart(1.0);
    part->setLength(2.0);
    ASSERT_TRUE(drums->getNode()->addEvent(part));
    PAudioClip* a = clip(1.0, root);
    PAudioClip* b = clip(0.5, root);
    auto* first = new MAudioEvent(a);
    first->setLength(kRate);
    auto* second = new MAudioEvent(b);
    second->setStart(1.5);
    second->setLength(0.5 * kRate);
    ASSERT_TRUE(part->getNode()->addEvent(first));
    ASSERT_TRUE(part->getNode()->addEvent(second));

    FReleasedPtr<MMacroCommand> macro(new MMacroCommand);
    ASSERT_TRUE(operations().stretchToPosition(part, *drums, macro.get(), 5.0, false));
    const int32_t before = root->getActionProcessor()->countUndoActions();
    performStretch(macro.get());
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), before + 1);
    EXPECT_NEAR(drums->eventEndToGlobal(part), 5.0, 1e-9);
    EXPECT_NEAR(drums->eventStartToGlobal(part), 1.0, 1e-9);
    EXPECT_EQ(first->getLength(), 2.0 * kRate);
    EXPECT_NEAR(second->getStart(), 3.0, 1e-9);
    EXPECT_EQ(second->getLength(), kRate);
    EXPECT_EQ(a->getLength(), int64_t(2.0 * kRate));

    root->getActionProcessor()->undo();
    EXPECT_NEAR(drums->eventEndToGlobal(part), 3.0, 1e-9);
    EXPECT_EQ(first->getLength(), kRate);
    EXPECT_NEAR(second->getStart(), 1.5, 1e-9);
    EXPECT_EQ(second->getLength(), 0.5 * kRate);
}

TEST(ClampToRange, LowFirstThenTheSmallerOfHighAndValue)
{
    struct Case {
        int32_t low, high, value, expected;
    };
    const Case cases[] = {
        {0, 100, 50, 50},  {0, 100, -1, 0},  {0, 100, 0, 0},     {0, 100, 1, 1},
        {0, 100, 99, 99},  {0, 100, 100, 100}, {0, 100, 101, 100},
        {10, 5, 7, 10}, // crossed bounds: below low gives low
        {10, 5, 12, 5}, // not below low: the smaller of high and value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high) + " " + std::to_string(c.value));
        EXPECT_EQ(clampToRange(c.low, c.high, c.value), c.expected);
    }
}

}} // namespace
} // namespace lumetra::test
