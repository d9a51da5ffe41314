// "Close Gaps" over the scripted time and pitch library: which selected events stretch and
// to where (the next audio event, muted or not; a part's end; nothing after an event on a
// track), the one undo step marked as a time stretch, a shared clip stretched as a new clip
// of the event's range, an event's offset kept, and when the command is disabled.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "audio/processing/timepitch/PQuoravelTimeProcess.h"
#include "audio/processing/timepitch/tests/TimePitchTestSupport.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <cmath>
#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

class CloseGapsTest : public TimePitchFixture {
protected:
    void SetUp() override
    {
        TimePitchFixture::SetUp();
        stub = useStub();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        root->setSampleRate(float(kRate));
        FReleasedPtr<FNPath> project(projectFolder());
        root->setWorkingDirectory(project.get());
        node = new MListNode("Audio 1");
        node->setRoot(root);
        editor = new TestEditor(root, node);
    }
    void TearDown() override
    {
        delete editor;
        node->release();
        for (PAudioClip* clip : madeClips)
            clip->release();
        PPool::resetForTesting();
        MProject::resetForTesting();
        root->release();
        TimePitchFixture::TearDown();
    }
    // An empty track in place of the one there.
    void freshTrack()
    {
        delete editor;
        node->release();
        node = new MListNode("Audio 1");
        node->setRoot(root);
        editor = new TestEditor(root, node);
    }
    // A pool clip of a ramp, `seconds` long.
    PAudioClip* poolClip(double seconds)
    {
        std::vector<float> samples(size_t(seconds * kRate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(i % 1000) / 2000.0f;
        PAudioClip* clip = makeClip(samples, 1, kRate);
        EXPECT_TRUE(root->getPool()->addMedia(clip));
        madeClips.push_back(clip);
        return clip;
    }
    // An event from `start` to `end` seconds into the node, `offset` seconds into its clip.
    MAudioEvent* place(MDataNode* into, PAudioClip* clip, double start, double end, double offset = 0.0)
    {
        auto* event = new MAudioEvent(clip);
        event->setStart(start);
        event->setOffset(offset * kRate);
        event->setLength((end - start) * kRate);
        EXPECT_TRUE(into->addEvent(event));
        return event;
    }
    MAudioPartEvent* placePart(double start, double end)
    {
        auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
        part->setStart(start);
        part->setLength(end - start);
        EXPECT_TRUE(node->addEvent(part));
        return part;
    }
    int32_t closeGaps(bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction("Audio", "Close Gaps"));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    GActionProcessorBase* history() const { return root->getActionProcessor(); }
    static double seconds(const MAudioEvent* event) { return event->getLength() / kRate; }

    StubLibrary stub;
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    TestEditor* editor = nullptr;
    std::vector<PAudioClip*> madeClips;
};

// The plain case: 0-1 s and 1.5-2 s, the first selected, stretched by 1.5 in the
// drum mode; one undo step marked as a time stretch, which undo takes back.
TEST_F(CloseGapsTest, AnEventStretchesToTheNextOneInOneUndoStep)
{
    PAudioClip* take = poolClip(1.0);
    PAudioClip* other = poolClip(0.5);
    MAudioEvent* first = place(node, take, 0.0, 1.0);
    MAudioEvent* second = place(node, other, 1.5, 2.0);
    editor->select({first});
    EXPECT_EQ(closeGaps(true), 1);
    EXPECT_EQ(stub.get().processes, 0) << "a check stretches nothing";

    const int32_t before = history()->countUndoActions();
    EXPECT_EQ(closeGaps(), 1);
    EXPECT_EQ(history()->countUndoActions(), before + 1);
    GAction* step = history()->getUndoAction();
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getIntAttribute("Time Stretched"), 1);
    EXPECT_STREQ(step->getDescription().text(), "Close Gaps");

    EXPECT_EQ(first->getLength(), 1.5 * kRate);
    EXPECT_EQ(first->getStart(), 0.0);
    EXPECT_EQ(first->getClip(), take) << "a clip of its own is stretched in place";
    EXPECT_EQ(take->getLength(), int64_t(1.5 * kRate));
    EXPECT_EQ(second->getLength(), 0.5 * kRate);
    EXPECT_EQ(other->getLength(), int64_t(0.5 * kRate));
    float ratio = 0.0f, pitch = 0.0f;
    int32_t frames = 0;
    ASSERT_TRUE(stub.call(0, &ratio, &pitch, &frames));
    EXPECT_FLOAT_EQ(ratio, 1.5f);
    ASSERT_NE(stub.setup(), nullptr);
    EXPECT_EQ(stub.setup()->mode, 6) << "\"DrummodeForCloseGaps\" is on by default";
    ASSERT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.records()[0].request.title, "Close Gaps");
    EXPECT_FALSE(progress.records()[0].request.abortable);
    EXPECT_EQ(progress.open(), 0u);

    history()->undo();
    EXPECT_EQ(first->getLength(), 1.0 * kRate);
    EXPECT_EQ(take->getLength(), int64_t(kRate));
}

// Where each selected event ends up, or that it is left alone (and with only such events
// the command is disabled).
TEST_F(CloseGapsTest, TheTargetIsTheNextAudioEventOrThePartsEnd)
{
    struct Case {
        const char* what;
        double start, end;         // the selected event
        double nextStart, nextEnd; // the event after it; nextStart < 0: none
        bool nextMuted;
        bool selectedMuted;
        double expectedEnd; // < 0: not stretched, command disabled
    };
    const Case cases[] = {
        {"a gap after it", 0.0, 1.0, 1.5, 2.0, false, false, 1.5},
        {"the next event muted still counts", 0.0, 1.0, 1.5, 2.0, true, false, 1.5},
        {"a selected muted event is never stretched", 0.0, 1.0, 1.5, 2.0, false, true, -1.0},
        {"nothing after it on a track", 0.0, 1.0, -1.0, 0.0, false, false, -1.0},
        {"already touching: factor 1", 0.0, 1.0, 1.0, 2.0, false, false, -1.0},
        {"overlapping: shortened", 0.0, 1.0, 0.5, 2.0, false, false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshTrack();
        MAudioEvent* event = place(node, poolClip(c.end - c.start), c.start, c.end);
        if (c.nextStart >= 0.0) {
            MAudioEvent* next = place(node, poolClip(c.nextEnd - c.nextStart), c.nextStart, c.nextEnd);
            next->setMuted(c.nextMuted);
        }
        event->setMuted(c.selectedMuted);
        editor->select({event});
        const bool stretches = c.expectedEnd >= 0.0;
        EXPECT_EQ(closeGaps(true), stretches ? 1 : -1);
        EXPECT_EQ(closeGaps(), stretches ? 1 : -1);
        EXPECT_NEAR(c.start + seconds(event), stretches ? c.expectedEnd : c.end, 1.0 / kRate);
    }
}

// Inside a selected part: the last event stretches to the part's end, unless it starts less
// than 0.01 s before it; the others to the next event.
TEST_F(CloseGapsTest, TheLastEventOfAPartStretchesToThePartsEnd)
{
    struct Case {
        double lastStart, lastEnd;
        double expectedEnd; // < 0: left as it is
    };
    // The part runs from 2 s to 6 s; its events are placed in part seconds.
    const Case cases[] = {
        {1.5, 2.0, 4.0},
        {3.989, 3.995, 4.0},  // starts 0.011 s before the end: stretched
        {3.991, 3.995, -1.0}, // starts 0.009 s before it: not stretched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastStart);
        freshTrack();
        MAudioPartEvent* part = placePart(2.0, 6.0);
        MAudioEvent* first = place(part->getNode(), poolClip(1.0), 0.0, 1.0);
        MAudioEvent* last = place(part->getNode(), poolClip(c.lastEnd - c.lastStart), c.lastStart, c.lastEnd);
        editor->select({part});
        EXPECT_EQ(closeGaps(), 1);
        EXPECT_NEAR(seconds(first), c.lastStart, 1.0 / kRate) << "the first reaches the last";
        // The stretch takes whole frames of the short event: a frame either way.
        EXPECT_NEAR(c.lastStart + seconds(last), c.expectedEnd >= 0.0 ? c.expectedEnd : c.lastEnd, 2.0 / kRate);
    }
}

// Two events on one clip: the stretched one gets a new clip of its range (offset 0 into it),
// the other keeps the old clip and its audio; undo puts the old clip back.
TEST_F(CloseGapsTest, ASharedClipIsStretchedAsANewClipOfTheEventsRange)
{
    PAudioClip* take = poolClip(4.0);
    MAudioEvent* first = place(node, take, 0.0, 1.0, 1.0);
    MAudioEvent* second = place(node, take, 2.0, 3.0, 2.0);
    node->addUser(nullptr); // the track uses its node: the clip has two users
    ASSERT_EQ(take->getUserCount(), 2);
    editor->select({first});
    EXPECT_EQ(closeGaps(), 1);
    ASSERT_NE(first->getClip(), take);
    EXPECT_EQ(first->getClip()->getLength(), int64_t(2.0 * kRate));
    EXPECT_EQ(first->getOffset(), 0.0);
    EXPECT_EQ(first->getLength(), 2.0 * kRate);
    EXPECT_EQ(second->getClip(), take);
    EXPECT_EQ(take->getLength(), int64_t(4.0 * kRate));
    EXPECT_EQ(second->getOffset(), 2.0 * kRate);

    const int32_t steps = history()->countUndoActions();
    history()->undo();
    EXPECT_EQ(history()->countUndoActions(), steps - 1);
    EXPECT_EQ(first->getClip(), take);
    EXPECT_EQ(first->getOffset(), 1.0 * kRate);
    EXPECT_EQ(first->getLength(), 1.0 * kRate);
}

// An event 2 s into a clip of its own: the stretch covers the clip from 2 s for the event's
// length, and the event keeps its offset.
TEST_F(CloseGapsTest, AnEventsOffsetIntoItsOwnClipIsKept)
{
    PAudioClip* take = poolClip(4.0);
    MAudioEvent* event = place(node, take, 0.0, 1.0, 2.0);
    place(node, poolClip(1.0), 2.0, 3.0);
    editor->select({event});
    EXPECT_EQ(closeGaps(), 1);
    EXPECT_EQ(event->getClip(), take);
    EXPECT_EQ(event->getOffset(), 2.0 * kRate);
    EXPECT_EQ(event->getLength(), 2.0 * kRate);
    EXPECT_EQ(take->getLength(), int64_t(5.0 * kRate)) << "one second inserted after 2 s";
    EXPECT_EQ(stub.setup()->frames, int64_t(kRate)) << "only the event's range is pushed";
}

// Several events are stretched last to first in one step; a range selection disables the
// command; a failing stretch leaves everything as it was.
TEST_F(CloseGapsTest, SeveralEventsAreOneStepAndAFailedStretchChangesNothing)
{
    PAudioClip* a = poolClip(1.0);
    PAudioClip* b = poolClip(1.0);
    MAudioEvent* first = place(node, a, 0.0, 1.0);
    MAudioEvent* second = place(node, b, 2.0, 3.0);
    place(node, poolClip(1.0), 5.0, 6.0);

    editor->selectRange(0.0, 6.0, {first, second});
    EXPECT_EQ(closeGaps(true), -1) << "a range selection gives no targets";

    editor->select({first, second});
    const int32_t before = history()->countUndoActions();
    EXPECT_EQ(closeGaps(), 1);
    EXPECT_EQ(history()->countUndoActions(), before + 1);
    EXPECT_EQ(first->getLength(), 2.0 * kRate);
    EXPECT_EQ(second->getLength(), 3.0 * kRate);
    const int32_t calls = stub.get().processes;
    history()->undo();
    EXPECT_EQ(first->getLength(), kRate);
    EXPECT_EQ(second->getLength(), kRate);
    EXPECT_EQ(a->getLength(), int64_t(kRate));
    EXPECT_EQ(b->getLength(), int64_t(kRate));

    // The second event is stretched first (last to first): the first event's stretch fails
    // in its last process call, and the whole step goes back.
    stub.reset();
    stub.script(0, calls - 1, 0, 0);
    EXPECT_EQ(closeGaps(), 1);
    EXPECT_EQ(stub.get().processes, calls);
    EXPECT_EQ(first->getLength(), kRate);
    EXPECT_EQ(second->getLength(), kRate) << "the stretch done before was taken back";
    EXPECT_EQ(a->getLength(), int64_t(kRate));
    EXPECT_EQ(b->getLength(), int64_t(kRate));
    EXPECT_EQ(history()->countUndoActions(), before) << "nothing is kept for undo";
}

}} // namespace
} // namespace lumetra::test
