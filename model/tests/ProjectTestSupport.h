#pragma once
// A project on a manual transport: a root with one track whose content the tests fill,
// made the play context of the open projects; and the small helpers the root, updater,
// project and player tests share.

#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/tests/TestEvents.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace lumetra::test {

// A point event (a marker).
class TestPointEvent : public TestEvent {
    LUMETRA_DECLARE_CLASS(TestPointEvent, TestEvent)
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new TestPointEvent(*this); }
    bool isPointEvent() const override { return true; }
    static void registerClass()
    {
        if (!typeNames.record)
            lumetra::registerClass<TestPointEvent>(TestEvent::classRecord(), &createDefaultInstance<TestPointEvent>);
    }
};

// A track that notes what players and the updater tell it.
class RecordingTrack : public MTrack {
public:
    void finishChase(double position) override
    {
        chases.push_back(position);
        std::lock_guard<FLock> hold(getLock());
        queuedAtChase.push_back(getQueue().getCount());
    }
    void invalidateRange(double from, double to) override { ranges.push_back({from, to}); }
    void restartPlayback() override { ++restarts; }
    void cycleWrapped(double start) override { passStarts.push_back(start); }
    std::vector<double> chases;
    std::vector<double> passStarts; // where each new cycle pass began
    std::vector<int32_t> queuedAtChase; // events queued when each chase was finished
    std::vector<std::pair<double, double>> ranges;
    int restarts = 0;
};

// A part of `length` seconds at `start` over a new part node (the caller owns the part).
inline MPartEvent* makePart(double start, double length, MPartNode** nodeOut = nullptr)
{
    auto* part = new MPartEvent;
    part->setStart(start);
    part->setLength(length);
    auto* node = new MPartNode("part");
    part->setNode(node);
    node->release();
    if (nodeOut)
        *nodeOut = node;
    return part;
}

// Adds an event (taking the caller's reference) to a node inside a write section.
inline void addTo(MDataNode* node, MEvent* event)
{
    MAccessor* writer = node->createAccessor(MAccessor::kWrite);
    writer->insert(event);
    writer->release();
}

class PlaybackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestEvents();
        TestPointEvent::registerClass();
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TGTransport::resetForTesting();
        ASSERT_TRUE(gTransport().startClock());
        gTransport().tick();
        MProject::resetForTesting();
        root = new MRoot(nullptr, "Song");
        root->setLength(600.0);
        track = new RecordingTrack;
        trackNode = new MListNode("Track");
        trackEvent = new MTrackEvent(trackNode, track);
        trackNode->release();
        root->getNode()->addEvent(trackEvent);
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
    }
    void TearDown() override
    {
        MProject::resetForTesting();
        track->release();
        root->release();
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }

    TManualClock clock;
    MRoot* root = nullptr;
    RecordingTrack* track = nullptr; // also held by the track event
    MListNode* trackNode = nullptr;
    MTrackEvent* trackEvent = nullptr;
};

} // namespace lumetra::test
