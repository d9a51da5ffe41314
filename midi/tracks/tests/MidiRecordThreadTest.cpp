// Takes punched in and out on a timer thread while the main thread's idle pass ticks the
// recording track and releases what the takes gave up: no lock order between the two
// threads may close a circle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FIdleReceivers.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiRecorder.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "framework/GActionProcessor.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The event controller's idle list as the program has it.
class IdleList final : public MIdleHook {
public:
    void addIdleReceiver(CmObject* receiver) override { list.add(receiver); }
    void removeIdleReceiver(CmObject* receiver) override { list.remove(receiver); }
    FIdleReceivers list;
};

class MidiRecordThreadTest : public MidiIoTest {
protected:
    void SetUp() override
    {
        MidiIoTest::SetUp();
        ASSERT_TRUE(gTransport().startClock());
        gTransport().tick();
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        MProject::resetForTesting();
        MMidiPlayer::createInstance();
        MMidiRecorder::install();
        PMidiSetup::get().setState(PMidiSetup::kSnapRecordToBars, false);
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
        track = MMidiTrackEvent::create(root);
        root->getNode()->addEvent(track);
        track->activate();
        midi = track->getMidiTrack();
        MMidiRecorder::releaseDeferred();
        previousIdle = MModelServices::instance().idle;
        MModelServices::instance().idle = &idle;
    }
    void TearDown() override
    {
        idle.list.remove(midi);
        MMidiRecorder::releaseDeferred();
        MModelServices::instance().idle = previousIdle;
        if (midi->isRecordEnabled())
            midi->setRecordEnable(false);
        track->deactivate();
        midi->flushQueue();
        MMidiTrack::setRecorder(nullptr);
        root->getActionProcessor()->clear();
        MProject::resetForTesting();
        root->release();
        MMidiPlayer::destroyInstance();
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
        MidiIoTest::TearDown();
    }

    IdleList idle;
    MIdleHook* previousIdle = nullptr;
    MRoot* root = nullptr;
    MMidiTrackEvent* track = nullptr;
    MMidiTrack* midi = nullptr;
};

TEST_F(MidiRecordThreadTest, EmptyAndNonEmptyTakesPunchedOutWhileTheIdlePassTicksTheTrack)
{
    constexpr int kTakes = 200;
    gTransport().locate(TTime(gSecondsDomain, 1.0));
    gTransport().tick();
    midi->setRecordEnable(true);
    ASSERT_TRUE(midi->isRecordEnabled());
    idle.list.add(midi); // its idle handler ticks the take under the record lock

    std::atomic<bool> finished{false};
    std::atomic<int> kept{0};
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool stopped = false;
    // A circle of locks leaves both threads waiting for good: fail then, with the reason,
    // rather than leave the run to a time-out.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(doneLock);
        if (!doneSignal.wait_for(lock, std::chrono::seconds(120), [&] { return stopped; })) {
            std::fprintf(stderr, "the timer thread and the idle pass wait for each other\n");
            std::abort();
        }
    });
    std::thread timer([&] {
        for (int take = 0; take < kTakes; ++take) {
            const double at = 1.0 + take * 0.01;
            if (midi->punchIn(at) != 1)
                continue;
            if (take % 2 == 1) {
                // Every other take gets a note, so its part stays; the rest are empty and
                // their parts go to the idle list.
                for (auto [status, velocity, time] : {std::tuple{0x90, 100, at + 0.001}, {0x80, 0, at + 0.004}}) {
                    auto* event = new PMidiEvent(uint8_t(status), 60, uint8_t(velocity));
                    event->setTime(time);
                    event->setFlag(MMidiTrack::kPlayTimeFlag, true);
                    midi->processRecordInput(event);
                    event->release();
                }
                kept.fetch_add(1);
            }
            midi->punchOut(at + 0.005);
        }
        finished.store(true);
    });
    int passes = 0;
    while (!finished.load()) {
        idle.list.serve();
        ++passes;
    }
    timer.join();
    idle.list.serve(); // what the last take gave up
    {
        std::lock_guard<std::mutex> lock(doneLock);
        stopped = true;
    }
    doneSignal.notify_all();
    watchdog.join();

    EXPECT_GT(passes, 0);
    EXPECT_FALSE(midi->isRecording());
    int32_t parts = 0;
    for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i)
        parts += track->getNode()->getEvent(i)->isPartEvent() ? 1 : 0;
    EXPECT_EQ(parts, kept.load()) << "each take with a note keeps its part, the empty ones none";
    EXPECT_EQ(idle.list.count(), 1) << "the deferred release left the list after its pass";
}

}} // namespace
} // namespace lumetra::test
