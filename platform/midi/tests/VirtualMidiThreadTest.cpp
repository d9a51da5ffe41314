/*
 * Drives the virtual MIDI service with its delivery threads running and checks when, in what order
 * and until when packets reach a reader. The fixture wires an output port to a loopback's
 * destination and an input port to the loopback's source, so whatever sendAt() sends comes back
 * through sinkRead() into the Sink. Reads can run on another thread than the test, so the Sink's
 * vectors are touched under its lock or after waitIdle(), and its two atomics need no lock.
 */
#include "platform/midi/VirtualMidi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

// What the read callback leaves for the test. The vectors grow in step, one entry a packet: stamps
// holds the packet's own time, arrivals the clock as the callback saw it.
struct Sink {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<uint64_t> stamps;
    std::vector<uint64_t> arrivals;
    std::atomic<bool> closed{false};
    std::atomic<int32_t> afterClose{0};
};

void sinkRead(const PacketList& list, void* refCon, void*)
{
    auto* sink = static_cast<Sink*>(refCon);
    // Tested before the lock is taken, so a read counts as late even if it then has to wait for
    // the lock.
    if (sink->closed.load())
        sink->afterClose.fetch_add(1);
    Packet p;
    std::lock_guard guard(sink->lock);
    for (bool more = list.first(p); more; more = list.next(p)) {
        sink->stamps.push_back(p.timeStamp);
        sink->arrivals.push_back(currentHostTime());
    }
    sink->arrived.notify_all();
}

class VirtualMidiThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        midi.reset();
        ASSERT_TRUE(midi.startThreads());
        ASSERT_EQ(midi.clientCreate("Test", nullptr, nullptr, &client), kStatusOk);
        ASSERT_EQ(midi.inputPortCreate(client, "Input", &sinkRead, &sink, &in), kStatusOk);
        ASSERT_EQ(midi.outputPortCreate(client, "Output", &out), kStatusOk);
        loop = midi.addLoopback();
        ASSERT_EQ(midi.portConnectSource(in, loop.source, nullptr), kStatusOk);
    }
    // The sink is declared after midi and so destroyed before it; resetting here happens while the
    // callback's target still exists.
    void TearDown() override { midi.reset(); }
    void sendAt(uint64_t stamp, uint8_t byte)
    {
        uint8_t buffer[32];
        PacketListBuilder builder(buffer, sizeof buffer);
        builder.add(stamp, &byte, 1);
        ASSERT_EQ(midi.send(out, loop.destination, builder.list()), kStatusOk);
    }

    VirtualMidi midi;
    Sink sink;
    ClientRef client = 0;
    PortRef in = 0;
    PortRef out = 0;
    VirtualMidi::Loopback loop;
};

TEST_F(VirtualMidiThreadTest, PacketsLeaveAtTheirStampsInTimeOrder)
{
    const uint64_t base = currentHostTime() + 200'000'000; // 200 ms ahead, beyond any delay of the sends
    // Sent out of order; the later send is due first.
    sendAt(base + 6'000'000, 0xFC);
    sendAt(base + 2'000'000, 0xFA);
    // The zero stamp asks for delivery at once, so this last send is expected first: 0xF8, then
    // 0xFA at 2 ms past base, then 0xFC at 6 ms.
    sendAt(0, 0xF8);
    ASSERT_TRUE(midi.waitIdle(10.0));
    {
        std::unique_lock guard(sink.lock);
        ASSERT_TRUE(sink.arrived.wait_for(guard, std::chrono::seconds(10), [&] { return sink.stamps.size() == 3; }));
    }
    const auto captures = midi.captured(loop.destination);
    ASSERT_EQ(captures.size(), 3u);
    EXPECT_EQ(captures[0].bytes[0], 0xF8);
    EXPECT_EQ(captures[1].bytes[0], 0xFA);
    EXPECT_EQ(captures[2].bytes[0], 0xFC);
    // Never early; the source's stamps are the arrival times.
    EXPECT_GE(captures[1].deliveryTime, base + 2'000'000);
    EXPECT_GE(captures[2].deliveryTime, base + 6'000'000);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.stamps[i], captures[i].deliveryTime);
        EXPECT_GE(sink.arrivals[i], sink.stamps[i]);
    }
}

TEST_F(VirtualMidiThreadTest, NoReadRunsAfterDisconnectReturns)
{
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load()) {
            sendAt(0, 0xF8);
            std::this_thread::yield();
        }
    });
    {
        // Fifty packets prove that reads are flowing before the disconnect, so the test cannot
        // pass on an idle connection.
        std::unique_lock guard(sink.lock);
        ASSERT_TRUE(sink.arrived.wait_for(guard, std::chrono::seconds(10), [&] { return sink.stamps.size() >= 50; }));
    }
    ASSERT_EQ(midi.portDisconnectSource(in, loop.source), kStatusOk);
    // Set only after the disconnect has returned: a read still running during the call is allowed,
    // one that starts later is counted.
    sink.closed.store(true);
    for (int i = 0; i < 200; ++i)
        sendAt(0, 0xF8);
    stop.store(true);
    // The thread uses stop and the fixture by reference, so it is joined before the final checks.
    sender.join();
    ASSERT_TRUE(midi.waitIdle(10.0));
    EXPECT_EQ(sink.afterClose.load(), 0);
    midi.stopThreads();
    EXPECT_FALSE(midi.isThreaded());
}

}} // namespace
} // namespace lumetra::midi
