// The previewer base: its state bits through every operation, what each announces, the
// stored range and client, and the wait for a stop on a driven clock.
#include "model/PPreviewer.h"

#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Keeps each hint in order of arrival, so a test can check the number of announcements as well as
// their value. It ignores the sender.
class Counter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

using P = PPreviewer;

// One row of the table: `before` brings a new previewer into its starting state, then `operation`
// is run and judged. `state` is the complete set of bits expected afterwards, and `announcements`
// counts only what the operation itself sends.
struct StateCase {
    const char* name;
    std::function<void(P&)> before;
    std::function<bool(P&)> operation;
    bool answer;
    uint16_t state;
    size_t announcements;
};

void playing(P& p) { p.start(nullptr, nullptr); }
// The start has to come first, as an idle previewer refuses to pause. Pausing then replaces the
// playing bit, so the state is kPaused alone.
void paused(P& p)
{
    p.start(nullptr, nullptr);
    p.setPaused(true);
}
void rendering(P& p) { p.startRender(nullptr); }
// The looping bit survives the start, which gives kLooping | kPlaying.
void loopingPlay(P& p)
{
    p.setLooping(true);
    p.start(nullptr, nullptr);
}
void idle(P&) {}

// Playing and paused exclude each other in these rows, while rendering comes together with playing
// and ends with a pause. Looping is independent of them: it outlasts a stop, and switching it off
// stops the previewer only while it plays.
TEST(PreviewerTest, StateBitsAndAnnouncementsOfEveryOperation)
{
    const StateCase cases[] = {
        {"start from idle", idle, [](P& p) { return p.start(nullptr, nullptr); }, true, P::kPlaying, 1},
        {"start clears pause", paused, [](P& p) { return p.startRange(nullptr, 5, 6, nullptr); }, true, P::kPlaying, 1},
        {"start clears rendering", rendering, [](P& p) { return p.start(nullptr, nullptr); }, true, P::kPlaying, 1},
        {"render start", idle, [](P& p) { return p.startRender(nullptr); }, true, P::kPlaying | P::kRendering, 1},
        {"render start clears pause", paused, [](P& p) { return p.startRenderAt(nullptr, 9); }, true,
         P::kPlaying | P::kRendering, 1},
        {"stop while playing", playing, [](P& p) { return p.stop(); }, true, 0, 1},
        {"stop while paused", paused, [](P& p) { return p.stop(); }, true, 0, 1},
        {"stop while idle still announces", idle, [](P& p) { return p.stop(); }, true, 0, 1},
        {"stop keeps looping", loopingPlay, [](P& p) { return p.stop(); }, true, P::kLooping, 1},
        {"pause while playing", playing, [](P& p) { return p.setPaused(true); }, true, P::kPaused, 1},
        {"pause twice", paused, [](P& p) { return p.setPaused(true); }, true, P::kPaused, 0},
        {"pause while idle refused", idle, [](P& p) { return p.setPaused(true); }, false, 0, 0},
        {"resume while paused", paused, [](P& p) { return p.setPaused(false); }, true, P::kPlaying, 1},
        {"resume while not paused", playing, [](P& p) { return p.setPaused(false); }, true, P::kPlaying, 0},
        {"resume while idle", idle, [](P& p) { return p.setPaused(false); }, true, 0, 0},
        {"pause ends rendering", rendering, [](P& p) { return p.setPaused(true); }, true, P::kPaused, 1},
        {"looping on while idle", idle, [](P& p) { p.setLooping(true); return p.isLooping(); }, true, P::kLooping, 0},
        {"looping off while idle does not stop", [](P& p) { p.setLooping(true); },
         [](P& p) { p.setLooping(false); return !p.isLooping(); }, true, 0, 0},
        {"looping off while playing stops", loopingPlay, [](P& p) { p.setLooping(false); return p.isPlaying(); }, false,
         0, 1},
        {"looping on again changes nothing", loopingPlay, [](P& p) { p.setLooping(true); return p.isPlaying(); }, true,
         P::kLooping | P::kPlaying, 0},
        {"looping off while paused keeps the pause", [](P& p) {
             // Gives kLooping | kPaused. Switching looping off then leaves kPaused and announces
             // nothing, as there is no running playback to stop.
             p.setLooping(true);
             paused(p);
         },
         [](P& p) { p.setLooping(false); return p.isPaused(); }, true, P::kPaused, 0},
        {"volume", idle, [](P& p) { return p.setVolume(0.5); }, true, 0, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new previewer for each row, so that no bit is carried over from the row before.
        FReleasedPtr<P> previewer(new P);
        c.before(*previewer);
        Counter counter;
        // Attached only after `before` has run, so the announcements of the preparation are not
        // counted.
        previewer->addDependent(&counter);
        EXPECT_EQ(c.operation(*previewer), c.answer);
        EXPECT_EQ(previewer->getState(), c.state);
        // Builds a list of `announcements` equal hints: 0 gives an empty list, 1 a single
        // kChangeHint. The comparison thus covers both number and value.
        EXPECT_EQ(counter.hints, std::vector<int32_t>(c.announcements, P::kChangeHint));
        EXPECT_EQ(previewer->isPlaying(), (c.state & P::kPlaying) != 0);
        EXPECT_EQ(previewer->isPaused(), (c.state & P::kPaused) != 0);
        EXPECT_EQ(previewer->isLooping(), (c.state & P::kLooping) != 0);
        // The counter is destroyed before the previewer, being declared later, so it has to be
        // detached first.
        previewer->removeDependent(&counter);
    }
}

TEST(PreviewerTest, KeepsTheRangeAndTheClientUntilTheStopIsAnnounced)
{
    FReleasedPtr<P> previewer(new P);
    CmObject client;
    // A negative start is stored as it is, not clamped to 0.
    EXPECT_TRUE(previewer->startRange(nullptr, -20, 44100, &client));
    EXPECT_EQ(previewer->getStart(), -20);
    EXPECT_EQ(previewer->getLength(), 44100);
    EXPECT_EQ(previewer->getClient(), &client);

    // A render start moves the start only.
    EXPECT_TRUE(previewer->startRenderAt(nullptr, 300));
    EXPECT_EQ(previewer->getStart(), 300);
    EXPECT_EQ(previewer->getLength(), 44100);
    EXPECT_EQ(previewer->getClient(), &client);

    // Dependents of the stop still see whose preview ended.
    struct Watcher : CmObject {
        // The cast is valid because this watcher is attached to nothing but the previewer.
        void update(CmObject* sender, int32_t) override { clientSeen = static_cast<P*>(sender)->getClient(); }
        CmObject* clientSeen = nullptr;
    } watcher;
    previewer->addDependent(&watcher);
    EXPECT_TRUE(previewer->stop());
    // `clientSeen` begins as null, so this also proves that the update ran. The stop must announce
    // first and clear the client afterwards; the other way round, null would be seen here.
    EXPECT_EQ(watcher.clientSeen, &client);
    previewer->removeDependent(&watcher);
    EXPECT_EQ(previewer->getStart(), 0);
    EXPECT_EQ(previewer->getLength(), 0);
    EXPECT_EQ(previewer->getClient(), nullptr);

    EXPECT_TRUE(previewer->start(nullptr, &client));
    EXPECT_EQ(previewer->getStart(), 0) << "the whole medium";
    EXPECT_EQ(previewer->getLength(), 0);
}

TEST(PreviewerTest, BaseAnswersAndVolumeAtSinglePrecision)
{
    FReleasedPtr<P> previewer(new P);
    EXPECT_EQ(previewer->getVolume(), 1.0);
    EXPECT_TRUE(previewer->isAvailable());
    // The base class takes the call but keeps no position, so the answer below stays 0.0.
    previewer->setPosition(1000.0);
    EXPECT_EQ(previewer->getPosition(), 0.0);
    EXPECT_TRUE(previewer->setVolume(0.1));
    // The volume passes through a float. 0.1 has no exact binary form, so the float nearest to it
    // differs from the double. Values such as 0.5 and 0.25 are exact in both and come back
    // unchanged.
    EXPECT_EQ(previewer->getVolume(), double(0.1f));
    EXPECT_NE(previewer->getVolume(), 0.1);
}

TEST(PreviewerTest, MadeByNameAndClonedFieldByField)
{
    FReleasedPtr<CmObject> made(FClassRegistry::getRegistry().createObject("PPreviewer"));
    ASSERT_NE(dynamic_cast<P*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<P*>(made.get())->getState(), 0);

    FReleasedPtr<P> previewer(new P);
    CmObject client;
    previewer->setLooping(true);
    previewer->startRange(nullptr, 7, 8, &client);
    previewer->setVolume(0.25);
    // The clone comes with one reference for the caller, which `copy` takes over.
    FReleasedPtr<P> copy(static_cast<P*>(previewer->clone()));
    EXPECT_EQ(copy->getState(), P::kLooping | P::kPlaying);
    EXPECT_EQ(copy->getStart(), 7);
    EXPECT_EQ(copy->getLength(), 8);
    EXPECT_EQ(copy->getClient(), &client);
    EXPECT_EQ(copy->getVolume(), 0.25);
    // The reference count is the one thing not taken from the original: the copy starts with a
    // count of its own.
    EXPECT_EQ(copy->getRetainCount(), 1);
}

// Plays on after a stop until `passes` update passes have run (never with a negative count).
class SlowPreviewer : public PPreviewer {
public:
    explicit SlowPreviewer(int passes) : passes_(passes) {}
    // Leaves the state bits alone, so the previewer still counts as playing after this call and
    // `stopAndWait` really has to wait.
    bool stop() override
    {
        // The player lets go later: only the announcement happens now.
        changed(kChangeHint);
        return true;
    }
    void pass()
    {
        // With 1 the first pass counts down to 0 and stops. The next one goes to -1, and from then
        // on the first test fails, so the real stop runs at most once. It is called by its class
        // name because the override above would only announce.
        if (passes_ >= 0 && --passes_ == 0)
            PPreviewer::stop();
    }

private:
    int passes_;
};

// Each update pass moves the clock on by `step` milliseconds.
struct DrivenClock {
    // Has to be set before a pass runs, as the pass hook calls through it without a check.
    SlowPreviewer* previewer = nullptr;
    int32_t now = 1000;
    int32_t step = 10;
    int passes = 0;
    // The lambdas capture nothing and reach the clock through the context pointer, which is
    // `this`. The object must therefore stay where it is: a copy would still drive the original.
    PreviewerWaitClock hooks{[](void* c) { return static_cast<DrivenClock*>(c)->now; },
                             [](void* c) {
                                 auto* self = static_cast<DrivenClock*>(c);
                                 ++self->passes;
                                 // The time moves before the previewer gets its pass, so a stop in
                                 // the third pass happens at 1030, 30 ms after the beginning.
                                 self->now += self->step;
                                 self->previewer->pass();
                             },
                             this};
};

class PreviewerWaitTest : public ::testing::Test {
protected:
    // The wait clock is set for the whole class and points into a local of the test, so it must be
    // cleared before the next test.
    void TearDown() override { PPreviewer::setWaitClock(nullptr); }
};

TEST_F(PreviewerWaitTest, WaitsForTheStopUntilTheTimeOut)
{
    // 30 ms of time-out in 10 ms passes: a stop after the third pass (30 ms) is in time,
    // after the fourth (40 ms) it is not.
    struct Case {
        int passesToStop;
        bool answer;
        int passesRun;
    };
    // At 1030 exactly 30 ms have gone, which is not yet too late, so a fourth pass runs and brings
    // the clock to 1040. There the wait gives up, which is why both 4 and -1 show four passes.
    // With 4 the stop does come in that last pass, but the answer is still false.
    for (const Case c : {Case{1, true, 1}, Case{3, true, 3}, Case{4, false, 4}, Case{-1, false, 4}}) {
        SCOPED_TRACE(c.passesToStop);
        FReleasedPtr<SlowPreviewer> previewer(new SlowPreviewer(c.passesToStop));
        DrivenClock clock;
        clock.previewer = previewer.get();
        PPreviewer::setWaitClock(&clock.hooks);
        previewer->start(nullptr, nullptr);
        EXPECT_EQ(previewer->stopAndWait(30), c.answer);
        EXPECT_EQ(clock.passes, c.passesRun);
        EXPECT_EQ((previewer->getState() & P::kStopAwaited) != 0, !c.answer) << "the bit stays set after a time-out";
    }
}

TEST_F(PreviewerWaitTest, AnIdlePreviewerNeedsNoWaitAndAPlainOneStopsAtOnce)
{
    DrivenClock clock;
    PPreviewer::setWaitClock(&clock.hooks);
    FReleasedPtr<P> previewer(new P);
    Counter counter;
    previewer->addDependent(&counter);
    // Unlike a plain `stop`, which announces even when idle, this returns true without telling
    // anyone.
    EXPECT_TRUE(previewer->stopAndWait(0));
    EXPECT_TRUE(counter.hints.empty()) << "nothing to stop";

    previewer->start(nullptr, nullptr);
    // Drops the hint sent by the start, so that only the stop is counted below.
    counter.hints.clear();
    EXPECT_TRUE(previewer->stopAndWait(0));
    // The plain stop takes effect within the call, so even a time-out of 0 is enough.
    // `clock.previewer` is null here, so the test depends on no pass being run.
    EXPECT_EQ(clock.passes, 0);
    EXPECT_EQ(previewer->getState(), 0);
    EXPECT_EQ(counter.hints, std::vector<int32_t>{P::kChangeHint});
    previewer->removeDependent(&counter);
}

}} // namespace
} // namespace lumetra
