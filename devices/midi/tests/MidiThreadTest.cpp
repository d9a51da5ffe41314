/*
 * Runs the driver and a MIDI remote against real threads, where the other end is not under the
 * test's control. The driver tests send through a loopback and wait on a locked log, or open and
 * close the input while another thread injects bytes. The remote test delivers events on one
 * thread while the test thread runs idle passes, then checks that each event was either processed
 * or counted as dropped. Results are compared after the threads have gone quiet or been joined.
 */
#include "devices/midi/tests/MidiDriverTestSupport.h"

#include "devices/midi/PRemote.h"
#include "foundation/messaging/FMessage.h"

#include <algorithm>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Written on the receive thread, read by the test.
struct SafeLog : PMidiInputHandler {
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        std::lock_guard guard(lock);
        lines.push_back(describe(*event));
        arrived.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock guard(lock);
        // The predicate covers events that arrived before the wait began as well as spurious
        // wakeups. After ten seconds without enough lines it returns false, so a lost event fails
        // the test and does not hang it.
        return arrived.wait_for(guard, std::chrono::seconds(10), [&] { return lines.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> lines;
};

// The system clock and the backend's own threads.
class MidiThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        midi::installBackend(&backend);
        dialogs::setAlertBackend(&alerts);
        PStudio::resetGlobal();
        studio = new PStudio();
        // The loopback exists before the driver is created and activated, so that its sockets can
        // be looked up by name below.
        loop = backend.addLoopback();
        ASSERT_TRUE(backend.startThreads());
        driver = new POSXMidi();
        studio->addDevice(driver, PDeviceDescription::kFixed);
        studio->activate();
        // Directions are seen from the driver: its input is the socket that sends to the outside,
        // and its output is the one that receives.
        out = static_cast<POSXMidiOutSocket*>(driver->findInput("Loop 1"));
        in = static_cast<POSXMidiInSocket*>(driver->findOutput("Loop 1"));
        ASSERT_NE(out, nullptr);
        ASSERT_NE(in, nullptr);
    }
    void TearDown() override
    {
        studio->deactivate();
        studio->clear();
        delete studio;
        backend.reset();
        midi::installBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    void sendNow(PMidiEvent* event)
    {
        // The queue lock is held around the call because sendNow is entered here from the test
        // thread.
        std::lock_guard<FLock> hold(out->getQueueLock());
        out->sendNow(event);
    }

    midi::VirtualMidi backend;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    POSXMidi* driver = nullptr;
    POSXMidiOutSocket* out = nullptr;
    POSXMidiInSocket* in = nullptr;
    midi::VirtualMidi::Loopback loop;
};

TEST_F(MidiThreadTest, ARoundTripArrivesOnTheReceiveThreadAtItsStamp)
{
    SafeLog log;
    PMidiInput track(nullptr, "Track", &log, 0);
    ASSERT_TRUE(in->connect(&track));
    std::vector<uint8_t> dump(1000, 0x22);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    auto* sysex = new PSysexEvent(dump.data(), int32_t(dump.size()));
    // A time before zero is already past, so the dump is due at once.
    sysex->setTime(-1.0);
    sendNow(sysex);
    sysex->release();
    // Host time is in nanoseconds and event time in seconds; the note is due 10 ms from now.
    const double at = double(midi::currentHostTime()) / 1e9 + 0.01;
    auto* note = new PMidiEvent(0x90, 0x3C, 0x64);
    note->setTime(at);
    sendNow(note);
    note->release();
    ASSERT_TRUE(log.waitFor(2));
    ASSERT_TRUE(backend.waitIdle(10.0));
    const auto captures = backend.captured(loop.destination);
    ASSERT_EQ(captures.size(), 6u); // five sysex packets at once, then the note at its stamp
    EXPECT_EQ(captures.back().bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
    // The real clock allows a late delivery but not an early one, so only the lower bound is
    // checked.
    EXPECT_GE(captures.back().deliveryTime, captures.back().timeStamp);
    // Disconnecting waits for a delivery in progress, so it never runs while holding a
    // lock that the receiving side takes.
    in->disconnectAll();
    std::lock_guard guard(log.lock);
    ASSERT_EQ(log.lines.size(), 2u);
    // Just the beginning is compared, since the time at the end of the line depends on the real
    // clock.
    EXPECT_EQ(log.lines[0].substr(0, 9), "SX F0 22 ");
    EXPECT_EQ(log.lines[1].substr(0, 8), "90 3C 64");
}

TEST_F(MidiThreadTest, ClosingWhileSysexStreamsInIsSafe)
{
    SafeLog log;
    PMidiInput track(nullptr, "Track", &log, 0);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const uint8_t start[] = {0xF0, 0x43, 0x10};
        const uint8_t more[] = {0x11, 0x12, 0x13, 0x14};
        while (!stop.load()) {
            backend.inject(loop.source, 0, start, sizeof start);
            for (int i = 0; i < 8; ++i)
                backend.inject(loop.source, 0, more, sizeof more);
            std::this_thread::yield();
        }
    });
    // Fifty open and close rounds give the close many chances to meet a delivery in the middle of
    // a message.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(in->connect(&track));
        std::this_thread::yield();
        in->disconnectAll(); // closes: disconnects the source, then drops the pending sysex
        EXPECT_FALSE(in->isOpen());
    }
    stop.store(true);
    // The sender is joined before waitIdle, so no new bytes can be injected while the backend
    // drains.
    sender.join();
    ASSERT_TRUE(backend.waitIdle(10.0));
    std::lock_guard guard(log.lock);
    EXPECT_TRUE(log.lines.empty()); // no sysex was ever complete
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Notes the index that each event carries in its two data bytes.
class QueueRemote : public PMidiRemote {
public:
    QueueRemote() : PMidiRemote("Queue Remote") {}
    void processMidiEvent(PMidiEvent* event) override
    {
        // The low seven bits come first: index 15999 travels as 127 and 124, and 127 + 124 x 128
        // gives 15999 back. No lock is needed, because this runs inside the idle pass on the test
        // thread.
        indexes.push_back(int32_t(event->getData1()) | (int32_t(event->getData2()) << 7));
    }
    std::vector<int32_t> indexes;
};

TEST(MidiRemoteThreads, TheMidiThreadOnlyQueuesAndTheIdlePassKeepsArrivalOrder)
{
    auto* remote = new QueueRemote;
    constexpr int32_t kEvents = 16000;
    std::atomic<bool> done{false};
    std::thread midiThread([&] {
        for (int32_t i = 0; i < kEvents; ++i) {
            auto* event = new PMidiEvent(0xB0, uint8_t(i & 0x7F), uint8_t(i >> 7));
            remote->getInputPort()->receiveEvent(event);
            event->release();
        }
        // The release store pairs with the acquire load in the loop, so whoever sees done also
        // sees the work before it.
        done.store(true, std::memory_order_release);
    });
    FMessage idle(PMidiRemote::kIdleMessage);
    do {
        remote->handleMessage(&idle);
    } while (!done.load(std::memory_order_acquire));
    midiThread.join();
    // Events may have arrived after the last pass drained the queue but before done was seen; this
    // pass collects them.
    remote->handleMessage(&idle);
    EXPECT_EQ(int64_t(remote->indexes.size()) + remote->getDroppedEvents(), kEvents);
    EXPECT_TRUE(std::is_sorted(remote->indexes.begin(), remote->indexes.end()));
    // Sorted and without equal neighbours means strictly increasing: nothing was reordered or
    // delivered twice.
    EXPECT_EQ(std::adjacent_find(remote->indexes.begin(), remote->indexes.end()), remote->indexes.end());
    ASSERT_FALSE(remote->indexes.empty());
    EXPECT_EQ(remote->indexes.back(), kEvents - 1); // the newest is never the one dropped
    remote->release();
}

}} // namespace
} // namespace lumetra::test
