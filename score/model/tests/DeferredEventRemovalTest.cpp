// A score event queued for removal stays in its part until the next idle pass and is gone
// after it, without an undo step.
#include "midi/data/MMidiPart.h"
#include "model/MContext.h"
#include "score/data/MScoreEvent.h"
#include "score/model/DeferredEventRemoval.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

TEST(DeferredEventRemovalTest, TheEventLeavesItsPartOnTheNextIdlePass)
{
    auto* part = new MMidiPart();
    auto* kept = new MScoreEvent();
    auto* removed = new MScoreEvent();
    removed->setStart(480.0);
    part->addEvent(kept);
    part->addEvent(removed);
    RecordingFrame frame;
    {
        auto* frameOfPart = new MContext(nullptr, part);
        const ScEventRef ref(removed, frameOfPart);
        frameOfPart->release();
        DeferredEventRemoval::removeLater(ref, frame);
        DeferredEventRemoval::removeLater(ScEventRef(), frame); // no event: nothing queued
    }
    ASSERT_EQ(frame.idle.size(), 1u);
    EXPECT_EQ(part->getEventCount(), 2) << "nothing is removed before the idle pass";
    frame.drainIdle();
    ASSERT_EQ(part->getEventCount(), 1);
    EXPECT_EQ(part->getEvent(0), kept);
    EXPECT_TRUE(frame.performed.empty()) << "the removal is no undo step";
    part->release();
}

// The run loop's release queue as the program installs it: what it was handed.
std::vector<FShared*> gQueued;
void queueForIdle(FShared* object) { gQueued.push_back(object); }

TEST(DeferredEventRemovalTest, AReferenceQueuesItsEventsRemovalInTheRunLoopWhenThereIsOne)
{
    auto* part = new MMidiPart();
    auto* removed = new MScoreEvent();
    part->addEvent(removed);
    auto* frameOfPart = new MContext(nullptr, part);
    const ScEventRef ref(removed, frameOfPart);
    frameOfPart->release();

    DeferredEventRemoval::setIdleRelease(nullptr);
    EXPECT_FALSE(ref.removeLater()) << "no run loop: nothing queued";
    EXPECT_EQ(part->getEventCount(), 1);

    DeferredEventRemoval::setIdleRelease(&queueForIdle);
    EXPECT_FALSE(ScEventRef().removeLater()) << "no event: nothing queued";
    EXPECT_TRUE(ref.removeLater());
    ASSERT_EQ(gQueued.size(), 1u);
    EXPECT_EQ(part->getEventCount(), 1) << "nothing is removed before the idle pass";
    for (FShared* object : gQueued)
        object->release();
    gQueued.clear();
    EXPECT_EQ(part->getEventCount(), 0);
    DeferredEventRemoval::setIdleRelease(nullptr);
    part->release();
}

}} // namespace
} // namespace lumetra
