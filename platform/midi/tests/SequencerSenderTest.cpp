/*
 * Sends packet lists through a SequencerSender into a fake sequencer and checks which events come
 * out, when and with which bytes. CaptureOutput decodes each event into pending, and drain moves
 * pending to sent, so tests see only what was drained. It can also refuse events or fail the
 * drain. The fixture measures the time map so that host time is queue time plus 8 s, and each test
 * gives send the current time itself.
 */
#include "platform/midi/SequencerSender.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kQueue = 2;
constexpr int32_t kOutputPort = 1;

// The sequencer's side of the sender: every event it takes, decoded.
struct CaptureOutput : SequencerOutput {
    // queueTime stays 0 for a direct event, which has no place on the queue.
    struct Sent {
        int32_t sourcePort;
        int32_t client;
        int32_t port;
        bool direct;
        int32_t queue;
        uint64_t queueTime;
        std::vector<uint8_t> bytes;
    };
    int output(snd_seq_event_t& event) override
    {
        // refuseAfter is how many more events are taken: 1 takes one and refuses the next, 0
        // refuses until a test changes it, and a negative value never refuses.
        if (refuseAfter == 0)
            return -EPIPE;
        if (refuseAfter > 0)
            --refuseAfter;
        Sent sent{event.source.port, event.dest.client, event.dest.port, event.queue == SND_SEQ_QUEUE_DIRECT,
                  event.queue, 0, {}};
        // A scheduled event must carry an absolute real-time stamp; otherwise the same fields
        // would mean ticks, or a time relative to now.
        if (!sent.direct) {
            EXPECT_EQ(event.flags & SND_SEQ_TIME_STAMP_MASK, SND_SEQ_TIME_STAMP_REAL);
            EXPECT_EQ(event.flags & SND_SEQ_TIME_MODE_MASK, SND_SEQ_TIME_MODE_ABS);
            sent.queueTime = uint64_t(event.time.time.tv_sec) * 1000000000u + event.time.time.tv_nsec;
        }
        // Decoded at once, because a system-exclusive event only points to its data.
        uint8_t bytes[512];
        const long count = decoder.decode(event, bytes, sizeof bytes);
        if (count > 0)
            sent.bytes.assign(bytes, bytes + count);
        pending.push_back(sent);
        return 0;
    }
    int drain() override
    {
        ++drains;
        // A failed drain loses the pending events, so they cannot turn up in sent after a later,
        // successful drain.
        if (failDrain) {
            pending.clear();
            return -ENOENT;
        }
        sent.insert(sent.end(), pending.begin(), pending.end());
        pending.clear();
        return 0;
    }
    SequencerDecoder decoder;
    std::vector<Sent> pending;
    std::vector<Sent> sent;
    int drains = 0;
    int refuseAfter = -1;
    bool failDrain = false;
};

struct ListBytes {
    // Must be declared before builder, which is given its address. The list refers to this
    // storage, so a ListBytes has to live as long as its list is in use.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(70000);
    PacketListBuilder builder{bytes.data(), bytes.size()};
    // Returns the object itself, so that several packets can be chained into one list.
    ListBytes& add(uint64_t stamp, std::vector<uint8_t> data)
    {
        EXPECT_TRUE(builder.add(stamp, data.data(), uint16_t(data.size())));
        return *this;
    }
    PacketList list() const { return builder.list(); }
};

class SequencerSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sender.setQueue(kQueue);
        timeMap.measure(10'000'000'000, 2'000'000'000); // host = queue + 8 s
    }
    // output and timeMap stand before sender because members are built in this order and the
    // sender is given both.
    CaptureOutput output;
    SequencerTimeMap timeMap;
    SequencerSender sender{output, timeMap};
};

TEST_F(SequencerSenderTest, StampsMapOntoTheQueue)
{
    // 10.5 s of host time is 2.5 s on the queue.
    const uint64_t now = 10'500'000'000;
    ListBytes list;
    list.add(0, {0x90, 60, 100})                   // "now": direct
        .add(now - 1, {0x90, 61, 100})             // due already: direct
        .add(now, {0x90, 62, 100})                 // due this instant: direct
        .add(now + 1, {0x90, 63, 100})             // one nanosecond later: on the queue
        .add(now + 250'000'000, {0x80, 60, 0});    // later: at stamp − offset
    ASSERT_EQ(sender.send(kOutputPort, 20, 0, list.list(), now), kStatusOk);
    ASSERT_EQ(output.sent.size(), 5u);
    EXPECT_EQ(output.drains, 1); // drained once the list is out
    for (const auto& sent : output.sent) {
        EXPECT_EQ(sent.sourcePort, kOutputPort);
        EXPECT_EQ(sent.client, 20);
        EXPECT_EQ(sent.port, 0);
    }
    EXPECT_TRUE(output.sent[0].direct);
    EXPECT_TRUE(output.sent[1].direct);
    EXPECT_TRUE(output.sent[2].direct);
    EXPECT_FALSE(output.sent[3].direct);
    EXPECT_EQ(output.sent[3].queue, kQueue);
    EXPECT_EQ(output.sent[3].queueTime, now + 1 - 8'000'000'000);
    // 10.75 s of host time less the offset of 8 s.
    EXPECT_EQ(output.sent[4].queueTime, 2'750'000'000u);
    EXPECT_EQ(output.sent[4].bytes, (std::vector<uint8_t>{0x80, 60, 0}));
}

TEST_F(SequencerSenderTest, AMeasuredAgainOffsetMovesTheSchedule)
{
    // SetUp measured at host time 10 s, so the interval runs from there: one nanosecond before its
    // end a measurement is not due, and at its end it is.
    EXPECT_FALSE(timeMap.isDue(10'000'000'000 + SequencerTimeMap::kRemeasureInterval - 1));
    EXPECT_EQ(timeMap.untilDue(10'000'000'000 + SequencerTimeMap::kRemeasureInterval - 1), 1u);
    EXPECT_TRUE(timeMap.isDue(10'000'000'000 + SequencerTimeMap::kRemeasureInterval));
    // The queue ran 1 ms slower than host time over those 5 s.
    timeMap.measure(15'000'000'000, 6'999'000'000);
    // 15 s less 6.999 s: the offset grows by the millisecond the queue lost.
    EXPECT_EQ(timeMap.offset(), 8'001'000'000);
    EXPECT_FALSE(timeMap.isDue(15'000'000'000));
    ListBytes list;
    list.add(15'100'000'000, {0xB0, 7, 100});
    ASSERT_EQ(sender.send(kOutputPort, 20, 0, list.list(), 15'000'000'000), kStatusOk);
    ASSERT_EQ(output.sent.size(), 1u);
    // 15.1 s less the new offset of 8.001 s; the old one would have given 7.1 s.
    EXPECT_EQ(output.sent[0].queueTime, 7'099'000'000u);
    // And events coming in map back with the same offset.
    EXPECT_EQ(timeMap.hostTimeOf(7'099'000'000), 15'100'000'000u);
}

TEST_F(SequencerSenderTest, BeforeAMeasurementOrBeforeTheQueueEverythingGoesDirect)
{
    uint64_t at = 0;
    SequencerTimeMap unmeasured;
    EXPECT_TRUE(unmeasured.isDue(0));
    // The stamp lies after the given now, so it is the missing measurement that makes this fail.
    EXPECT_FALSE(unmeasured.queueTimeFor(5'000, 1'000, at));
    EXPECT_EQ(unmeasured.hostTimeOf(5'000), 0u);
    // A stamp from before the queue started has no queue time.
    EXPECT_FALSE(timeMap.queueTimeFor(8'000'000'000, 1, at));
    EXPECT_TRUE(timeMap.queueTimeFor(8'000'000'001, 1, at));
    EXPECT_EQ(at, 1u);
}

TEST_F(SequencerSenderTest, EachDestinationKeepsItsOwnSystemExclusiveInProgress)
{
    // Two dumps interleaved packet by packet, to two destinations.
    std::vector<uint8_t> a(300, 0x0A), b(300, 0x0B);
    a.front() = b.front() = 0xF0;
    a.back() = b.back() = 0xF7;
    // Two rounds: 230 bytes and then the remaining 70 of each dump. Between them both dumps are
    // open at once, so one state for both destinations would mix them.
    for (size_t at = 0; at < 300; at += 230) {
        const size_t n = std::min<size_t>(230, 300 - at);
        ListBytes first, second;
        first.add(0, std::vector<uint8_t>(a.begin() + long(at), a.begin() + long(at + n)));
        second.add(0, std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n)));
        ASSERT_EQ(sender.send(kOutputPort, 20, 0, first.list(), 1), kStatusOk);
        ASSERT_EQ(sender.send(kOutputPort, 21, 0, second.list(), 1), kStatusOk);
    }
    std::vector<uint8_t> toA, toB;
    for (const auto& sent : output.sent)
        (sent.client == 20 ? toA : toB).insert((sent.client == 20 ? toA : toB).end(), sent.bytes.begin(), sent.bytes.end());
    EXPECT_EQ(toA, a);
    EXPECT_EQ(toB, b);
}

TEST_F(SequencerSenderTest, ARefusalIsReportedAndLeavesNoHalfMessageBehind)
{
    ListBytes list;
    list.add(0, {0x90, 60, 100}).add(0, {0x90, 61, 100});
    // The first note is taken and the second refused.
    output.refuseAfter = 1;
    EXPECT_EQ(sender.send(kOutputPort, 20, 0, list.list(), 1), kStatusServerFailed);
    output.refuseAfter = -1;
    // Now both notes are taken, so the failure can only come from the drain.
    output.failDrain = true;
    EXPECT_EQ(sender.send(kOutputPort, 20, 0, list.list(), 1), kStatusServerFailed);
    output.failDrain = false;
    output.sent.clear();
    // A dump cut off by a refusal: its rest does not come out as anything, and the next
    // message goes whole.
    std::vector<uint8_t> dump(300, 0x21);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    ListBytes head, rest, next;
    // 260 bytes must be enough to fill an event; otherwise nothing would be offered to the output
    // and nothing refused.
    head.add(0, std::vector<uint8_t>(dump.begin(), dump.begin() + 260));
    rest.add(0, std::vector<uint8_t>(dump.begin() + 260, dump.end()));
    next.add(0, {0x90, 62, 100});
    output.refuseAfter = 0;
    EXPECT_EQ(sender.send(kOutputPort, 20, 0, head.list(), 1), kStatusServerFailed);
    output.refuseAfter = -1;
    // The last 40 bytes have lost their beginning. They are swallowed and the send still succeeds.
    EXPECT_EQ(sender.send(kOutputPort, 20, 0, rest.list(), 1), kStatusOk);
    EXPECT_EQ(sender.send(kOutputPort, 20, 0, next.list(), 1), kStatusOk);
    ASSERT_EQ(output.sent.size(), 1u);
    EXPECT_EQ(output.sent[0].bytes, (std::vector<uint8_t>{0x90, 62, 100}));
}

}} // namespace
} // namespace lumetra::midi
