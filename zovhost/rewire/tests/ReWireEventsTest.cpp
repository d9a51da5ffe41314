// The event exchange: the rings, the path of MIDI from a port to the device's block, the
// stop flush, the records the device sends back (MIDI and requests to the transport), and
// the counts of a device that answers more than it may.

#include "zovhost/rewire/tests/ReWireTestSupport.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessenger.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "zovhost/rewire/ZOVEventRing.h"
#include "zovhost/rewire/ZOVReWireInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using namespace interapp;

using ReWireExchange = ReWireFixture<DeckTest>;
using ReWireExchangeEngine = ReWireFixture<DeckEngineTest>;

// A drive input record with an event buffer of `capacity` records.
struct DriveInput {
    // The record stores the address of this object's own event storage, so that vector must not be
    // resized. A copied DriveInput would still have its events written into the original.
    explicit DriveInput(int32_t capacity) : record(drive_input::kSize, 0), events(size_t(capacity) * event_record::kSize)
    {
        putI32(record.data(), 0, int32_t(drive_input::kSize));
        putEventBuffer(record.data(), drive_input::kEvents, 0, capacity, events.data());
    }
    // Reads the count back out of the record, because the filler reports what it wrote there.
    int32_t count() const { return getI32(record.data(), drive_input::kEvents + event_buffer::kCount); }
    // Zeroes the count alone. Old records stay in the storage until the next fill writes over them
    // from the front.
    void clear() { putI32(record.data(), drive_input::kEvents + event_buffer::kCount, 0); }
    // Nothing checks the index; it must stay below the capacity given at construction.
    const uint8_t* at(int32_t i) const { return events.data() + size_t(i) * event_record::kSize; }
    // type, offset, key, status, data 1, data 2 of record i.
    std::vector<int32_t> fields(int32_t i) const
    {
        // The order of the six numbers is fixed, since tests pick single ones by index: 1 is the
        // offset, 2 the key, 4 the first data byte.
        const uint8_t* r = at(i);
        return {getU16(r, event_record::kType), getI32(r, event_record::kValue), getI32(r, event_record::kKey),
                getU16(r, event_record::kStatus), getU16(r, event_record::kData1), getU16(r, event_record::kData2)};
    }
    std::vector<uint8_t> record;
    std::vector<uint8_t> events;
};

// Builds an event that the caller owns and must release once it has been handed over. A negative
// time means at once. A length above 0 makes a note-on carry its own note-off, with `release` as
// that note-off's velocity; for controllers the length stays 0.
PMidiEvent* note(uint8_t status, uint8_t key, uint8_t velocity, double time, double length = 0.0, uint8_t release = 0)
{
    auto* event = new PMidiEvent(status, key, velocity);
    event->setTime(time);
    event->setLength(length);
    event->setData3(release);
    return event;
}

TEST(ReWireRing, ARingHoldsOneLessThanItsCapacityWhereverItsReadPositionIs)
{
    // The starts put the wrap at different places. From 0 the 1023 entries fit without wrapping;
    // from 1023 the first goes into the last slot and the rest wrap to the front.
    for (int32_t start : {0, 1, 511, 1022, 1023}) {
        ZOVEventRing<ZOVRingEntry> ring(1024);
        ZOVRingEntry e;
        // Each push and pop pair moves both positions one slot on and leaves the ring empty.
        for (int32_t i = 0; i < start; ++i) {
            ASSERT_TRUE(ring.push(e));
            ASSERT_TRUE(ring.pop(e));
        }
        int32_t written = 0;
        // Tries one push more than fits. Each entry carries its index as its position, so the pop
        // below shows whether the refused push overwrote the oldest entry.
        for (int32_t i = 0; i < 1024; ++i) {
            e.position = uint32_t(i);
            written += ring.push(e) ? 1 : 0;
        }
        EXPECT_EQ(written, 1023) << start;
        EXPECT_EQ(ring.getCount(), 1023) << start;
        ZOVRingEntry first;
        ASSERT_TRUE(ring.pop(first));
        EXPECT_EQ(first.position, 0u) << "the 1024th entry is the one dropped";
        EXPECT_TRUE(ring.push(e)) << "room for one again";
    }
    ZOVEventRing<ZOVRingEntry> none;
    EXPECT_FALSE(none.push(ZOVRingEntry{})) << "a ring made by class name has no room";
    ZOVEventRing<ZOVRingEntry> three(3);
    // Capacity 3 leaves room for two. The result is the number of entries written, so a caller can
    // tell that the third was left behind.
    const ZOVRingEntry batch[3] = {{1, 0, 0, 0, 1}, {2, 0, 0, 0, 2}, {3, 0, 0, 0, 3}};
    EXPECT_EQ(three.pushAll(batch, 3), 2) << "writing stops at the first that finds the ring full";
}

TEST(ReWireInputs, EventsReachTheDeviceAsTheTablesSay)
{
    TGTransport::resetForTesting();
    // Read after the reset, so the frame distance checked below uses the same rate as the
    // conversion inside the port.
    const double rate = TGTransport::instance().getSampleRate();
    struct Case {
        const char* what;
        // The case holds one reference to each event, and the loop gives it up after delivery, so
        // a case can be run once.
        std::vector<PMidiEvent*> events;
        // type, offset (-1: any later than the previous), key, status, data 1, data 2
        std::vector<std::vector<int32_t>> expected;
    };
    // The port is bus 0 channel 2, so each expected key is 2. The channel travels in the key and
    // the status loses its low four bits: 0x95 becomes 0x90 and 0xB3 becomes 0xB0. A note-on with
    // velocity 0 is turned into status 0x80.
    std::vector<Case> cases = {
        {"a note with a length: on, then off with the release velocity",
         {note(0x90, 60, 100, 1.0, 0.5, 33)},
         {{10, -1, 2, 0x90, 60, 100}, {10, -1, 2, 0x80, 60, 33}}},
        {"velocity 0 is a note-off", {note(0x90, 61, 0, -1.0)}, {{10, 0, 2, 0x80, 61, 0}}},
        {"MIDI channel 5 to bus 0 channel 2 arrives on bus 0 channel 2", {note(0x95, 62, 90, -1.0)},
         {{10, 0, 2, 0x90, 62, 90}}},
        {"a controller at once", {note(0xB3, 7, 64, -1.0)}, {{10, 0, 2, 0xB0, 7, 64}}},
    };
    for (Case& c : cases) {
        // A new port for each case keeps leftovers of one case out of the next.
        ZOVReWireInput input(nullptr, "in", 0, 2);
        for (PMidiEvent* e : c.events) {
            EXPECT_EQ(input.receiveEvent(e), 1) << c.what;
            e->release();
        }
        // A time this far ahead makes all pending events due, so the timed note-on and its
        // note-off both move on in one pass.
        input.collectDueEvents(1e9);
        DriveInput in(16);
        // The block is long enough to take both ends of the timed note. At 44100 Hz, for example,
        // 1.5 seconds is 66150 frames, far below 1 << 30.
        input.fillEventBuffer(in.record.data(), 0, true, 1 << 30);
        // Must stop the test on a mismatch, because the loop below uses the record index to reach
        // into the expected rows.
        ASSERT_EQ(in.count(), int32_t(c.expected.size())) << c.what;
        int32_t previous = -1;
        for (int32_t i = 0; i < in.count(); ++i) {
            std::vector<int32_t> got = in.fields(i), want = c.expected[size_t(i)];
            // For an offset of -1 just the order is checked. The real offset is then copied into
            // the expected row so that the whole row can be compared at once.
            if (want[1] == -1) {
                EXPECT_GT(got[1], previous) << c.what;
                want[1] = got[1];
            }
            previous = got[1];
            EXPECT_EQ(got, want) << c.what << " record " << i;
        }
        // Picks out the note with a length. Its absolute offsets are left open, but on and off
        // must lie half a second apart, give or take a frame: 22050 frames at 44100 Hz.
        if (c.expected.size() == 2 && c.expected[0][1] == -1) {
            EXPECT_NEAR(in.fields(1)[1] - in.fields(0)[1], 0.5 * rate, 1.0) << c.what;
        }
    }

    // Refused flags; nothing is queued for them.
    ZOVReWireInput input(nullptr, "in", 0, 2);
    // A refused event returns 0 and still belongs to the sender, who releases it as usual. Its
    // time is -1, so had it been accepted it would have landed in the immediate ring checked
    // below.
    for (uint16_t flag : {uint16_t(0x40), uint16_t(0x200)}) {
        PMidiEvent* e = note(0x90, 60, 100, -1.0);
        e->setFlags(flag);
        EXPECT_EQ(input.receiveEvent(e), 0) << flag;
        e->release();
    }
    EXPECT_TRUE(input.immediateRing().isEmpty());
}

TEST(ReWireInputs, AfterAStopTheNextBlockDeliversThePendingNoteOffsOnly)
{
    TGTransport::resetForTesting();
    ZOVReWireInput input(nullptr, "in", 0, 1);
    // Both events lie about 100 seconds ahead, so they are still pending when the stop comes.
    for (PMidiEvent* e : {note(0x90, 60, 100, 100.0, 1.0, 40), note(0xB0, 1, 2, 100.5)}) {
        input.receiveEvent(e);
        e->release();
    }
    // The note counts twice, as its on at 100 and its off at 101, and the controller at 100.5
    // once.
    ASSERT_EQ(input.getPendingCount(), 3);
    input.flushOnStop();
    EXPECT_EQ(input.getPendingCount(), 1) << "the note-off stays, the rest goes";
    input.collectDueEvents(0.0); // the timer's next pass, long before the note was due
    DriveInput in(16);
    // The note-off comes out at offset 0 of this block although its own time was 101 seconds, and
    // although the fill is told false where the other tests say true.
    input.fillEventBuffer(in.record.data(), 5000, false, 256);
    ASSERT_EQ(in.count(), 1);
    EXPECT_EQ(in.fields(0), (std::vector<int32_t>{10, 0, 1, 0x80, 60, 40}));
    EXPECT_EQ(input.getFlushCount(), 0);
    in.clear();
    // The following block, 5000 + 256, must be empty: a flushed note-off is delivered once.
    input.fillEventBuffer(in.record.data(), 5256, false, 256);
    EXPECT_EQ(in.count(), 0);

    // Withdrawing takes a sender's pending events but its note-offs.
    PMidiEvent* held = note(0x90, 64, 100, 200.0, 1.0, 0);
    input.receiveEvent(held);
    held->release();
    // Of the two entries of this note, the on at 200 goes and the off at 201 stays. The count of 1
    // also depends on the flush above having left nothing pending.
    input.withdrawEvents(nullptr);
    EXPECT_EQ(input.getPendingCount(), 1);
}

TEST(ReWireInputs, AFullEventBufferKeepsTheRestForTheNextBlock)
{
    // Five immediate notes, 60 to 64, meet a buffer of three: 60, 61 and 62 go into the first
    // block, 63 and 64 into the second.
    ZOVReWireInput input(nullptr, "in", 3, 15);
    for (int32_t i = 0; i < 5; ++i) {
        PMidiEvent* e = note(0x90, uint8_t(60 + i), 100, -1.0);
        input.receiveEvent(e);
        e->release();
    }
    DriveInput in(3);
    input.fillEventBuffer(in.record.data(), 0, true, 256);
    ASSERT_EQ(in.count(), 3);
    // The key holds the bus above the low 16 bits and the channel in them: bus 3, channel 15 is
    // 196623.
    EXPECT_EQ(in.fields(2)[2], 3 * 65536 + 15);
    in.clear();
    input.fillEventBuffer(in.record.data(), 256, true, 256);
    ASSERT_EQ(in.count(), 2);
    // The last record of the second block is the last note sent, so the overflow neither lost nor
    // reordered a note.
    EXPECT_EQ(in.fields(1)[4], 64);
}

TEST(ReWireInputs, ADueEntrysOffsetIsItsPlaceInTheBlock)
{
    // One port serves all the cases, which is why its ring is emptied after each.
    ZOVReWireInput input(nullptr, "in", 0, 0);
    struct Case {
        uint32_t position;
        bool delivered;
        int32_t offset;
    };
    // Block from 1000, 256 frames long.
    for (const Case& c : {Case{0, true, 0}, Case{900, true, 0}, Case{1000, true, 0}, Case{1001, true, 1},
                          Case{1255, true, 255}, Case{1256, false, 0}, Case{1257, false, 0}}) {
        // Goes straight into the timed ring with a frame position, past the conversion from
        // seconds, so that the edges of the block can be hit exactly.
        ZOVRingEntry e{0x90, 60, 1, 0, c.position};
        ASSERT_TRUE(input.timedRing().push(e));
        DriveInput in(4);
        input.fillEventBuffer(in.record.data(), 1000, true, 256);
        // Entries from before the block, such as 900, are late and play at offset 0. Position 1255
        // is the last frame, offset 255; 1256 is the first frame of the next block and has to
        // wait.
        EXPECT_EQ(in.count(), c.delivered ? 1 : 0) << c.position;
        if (c.delivered) {
            EXPECT_EQ(in.fields(0)[1], c.offset) << c.position;
        }
        ZOVRingEntry drop;
        // An entry that was not delivered, such as 1256, is still in the ring and would stand in
        // front of the next case's entry.
        while (input.timedRing().pop(drop)) {
        }
    }
}

// --- The device's records -------------------------------------------------------------------------------

class Listener : public PMidiInput {
public:
    Listener() : PMidiInput(nullptr, "listener") {}
    intptr_t receiveEvent(CmObject* event) override
    {
        // The port interface passes general objects, so anything but MIDI is ignored yet still
        // answered with 1. The raw status is kept so that a test sees the channel bits too.
        if (auto* midi = dynamic_cast<PMidiEvent*>(event))
            heard.push_back({midi->getRawStatus(), midi->getData1(), midi->getData2()});
        return 1;
    }
    std::vector<std::vector<int32_t>> heard;
};

TEST_F(ReWireExchange, MidiFromTheDeviceLeavesThroughItsPortAndAnUnknownKeyIsDropped)
{
    ASSERT_TRUE(synth->activatePorts());
    auto* listener = new Listener();
    PMidiOutput* output = synth->findOutputPort(0, 2);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(output->connect(listener));
    // Key 2 is bus 0 channel 2, the port the listener is connected to. The status 0x91 must arrive
    // unchanged.
    synth->deviceRing().push(deviceRecord(10, 0, 0, 2, 0x91, 64, 99));
    synth->deviceRing().push(deviceRecord(10, 0, 0, 5, 0x90, 65, 99)); // bus 0 channel 5: no port
    synth->deviceRing().push(deviceRecord(10, 0, 0, 65536 + 2, 0x90, 66, 99)); // bus 1: no port
    // A record that carries no MIDI must still be taken out of the ring, or the check for an empty
    // ring below fails.
    synth->deviceRing().push(deviceRecord(100, 7));
    synth->processDeviceEvents();
    EXPECT_EQ(listener->heard, (std::vector<std::vector<int32_t>>{{0x91, 64, 99}}));
    EXPECT_TRUE(synth->deviceRing().isEmpty());
    // The connection is cut before the listener is released, so the port is not left pointing at
    // an object that may be gone.
    output->disconnectAll();
    listener->release();
}

TEST_F(ReWireExchange, EachRequestOfTheDeviceChangesTheTransport)
{
    ASSERT_TRUE(synth->activatePorts());
    TGTransport& transport = TGTransport::instance();
    transport.setState(TTransport::kDrivenFromOutside);
    // Reposition to 4 quarters (15360 each): 1920 ticks.
    synth->deviceRing().push(deviceRecord(11, 4 * 15360));
    synth->processDeviceEvents();
    // A quarter is 15360 device units or 480 ticks, so 32 units make a tick: 61440 / 32 = 1920.
    EXPECT_NEAR(transport.getPositionTicks(), 1920.0, 0.5);
    EXPECT_LT(transport.getPlayState(), TGTransport::kStarting) << "the device had not started";

    // The tempo comes in thousandths of a beat per minute, 133500 for 133.5, and takes effect as
    // the rehearsal tempo.
    synth->deviceRing().push(deviceRecord(13, 133500));
    synth->processDeviceEvents();
    ASSERT_NE(transport.getTempoMap(), nullptr);
    EXPECT_TRUE(transport.getTempoMap()->getRehearsalMode());
    EXPECT_FLOAT_EQ(transport.getTempoMap()->getRehearsalTempo(), 133.5f);

    Record loop = deviceRecord(14, 15360, 3 * 15360);
    // In a loop request the key field is the switch: 1 turns the cycle on and 0, further down,
    // turns it off. The two values are its start and end, 15360 / 32 = 480 and 46080 / 32 = 1440
    // ticks.
    loop[event_record::kKey] = 1;
    synth->deviceRing().push(loop);
    synth->processDeviceEvents();
    EXPECT_TRUE(transport.isCycleOn());
    // The locators are compared through seconds and back to ticks, under the rehearsal tempo set
    // above; hence the tolerance of half a tick.
    EXPECT_NEAR(transport.secondsToTicks(transport.getLeftLocator().convertInto(gSecondsDomain)), 480.0, 0.5);
    EXPECT_NEAR(transport.secondsToTicks(transport.getRightLocator().convertInto(gSecondsDomain)), 1440.0, 0.5);
    // The new loop is also written back for the device in its own units, so it reads the 15360 it
    // asked for.
    EXPECT_EQ(getI32(synth->getDriveInput(), drive_input::kLoopStart), 480 * 32);
    EXPECT_EQ(getI32(synth->getDriveInput(), drive_input::kLoopEnd), 1440 * 32);
    loop[event_record::kKey] = 0;
    synth->deviceRing().push(loop);
    synth->processDeviceEvents();
    EXPECT_FALSE(transport.isCycleOn());

    synth->deviceRing().push(deviceRecord(15, 0));
    synth->processDeviceEvents();
    EXPECT_GE(transport.getPlayState(), TGTransport::kStarting);
    synth->deviceRing().push(deviceRecord(16, 0));
    synth->processDeviceEvents();
    EXPECT_LT(transport.getPlayState(), TGTransport::kStarting);

    Record signature = deviceRecord(12, 0);
    // The signature sits in the first two bytes of the value field, numerator and then
    // denominator, not in one 32-bit number.
    signature[event_record::kValue] = 3;
    signature[event_record::kValue + 1] = 8;
    synth->deviceRing().push(signature);
    synth->processDeviceEvents();
    TBarPosition bar;
    ASSERT_NE(transport.getSignatureMap(), nullptr);
    if (transport.getSignatureMap()->getBarPosition(0, bar)) {
        EXPECT_EQ(bar.numerator, 3);
        EXPECT_EQ(bar.denominator, 8);
    }

    synth->deviceRing().push(deviceRecord(101, 0));
    synth->processDeviceEvents();
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(synth)) << "the rescan waits for the idle loop";
    // The posted message refers to the synth, so it is taken back before the fixture ends and
    // cannot be delivered afterwards.
    FMessenger::getMessenger()->cancelPosted(synth, nullptr);
}

TEST(ReWireCounts, CountsFromTheLibraryAreClippedToWhatTheRecordsHold)
{
    struct Case {
        int32_t channels;
        int32_t events;
        int32_t keptChannels;
        int32_t keptEvents;
        bool lastPairStereo; // channel 254 with its partner 255
    };
    // Each limit is tried at or below its edge and past it: 256 channels, 10000 events, and
    // negative counts, which become 0. With 255 channels the last is 254, so its partner 255 does
    // not exist and the pair does not count as stereo.
    for (const Case& c : {Case{255, 10000, 255, 10000, false}, Case{256, 10001, 256, 10000, true},
                          Case{257, -1, 256, 0, true}, Case{-5, 64, 0, 64, false}}) {
        std::vector<uint8_t> info(device_info::kSize, 0);
        putI32(info.data(), 0, int32_t(device_info::kSize));
        putText(info.data(), device_info::kName, device_info::kNameWidth, "Big");
        putI32(info.data(), device_info::kChannelCount, c.channels);
        putI32(info.data(), device_info::kMaxEvents, c.events);
        // One bit stands for two channels: bit 127 covers 254 and 255.
        setBit(info.data(), device_info::kStereoPairs, 127, true);
        ZOVReWireDevice device(7, info.data());
        EXPECT_EQ(device.getAudioChannelCount(), c.keptChannels) << c.channels;
        EXPECT_EQ(device.getMaxEvents(), c.keptEvents) << c.events;
        EXPECT_EQ(device.isStereoPair(254), c.lastPairStereo) << c.channels;
        // Channels run from 0 to 255, so 256 is out of range even where the library claimed 257.
        EXPECT_FALSE(device.isChannelActive(256));
    }
}

TEST_F(ReWireExchangeEngine, ADeviceThatAnswersMoreRecordsThanItAnnouncedIsClipped)
{
    ASSERT_TRUE(deck->activatePorts());
    ASSERT_TRUE(synth->activatePorts());
    for (int32_t i = 0; i < 3; ++i)
        lib.script(0, deviceRecord(100, i).data());
    // Raises the reported count by 1000 over the three scripted records.
    lib.set(0, 4, 1000); // the count says 1003
    synth->driveBlock(true);
    // The ring is as large as the announced maximum and keeps one slot free, hence one less.
    EXPECT_EQ(synth->deviceRing().getCount(), synth->getMaxEvents() - 1)
        << "no more than the announced capacity, as much as the ring holds";
    lib.set(0, 4, 0);
    // A MIDI record's frame becomes a position: the block's start added.
    synth->processDeviceEvents();
    lib.script(0, deviceRecord(10, 17, 0, 2, 0x90, 60, 1).data());
    synth->driveBlock(true);
    Record got;
    // Taken from the ring directly, before the event pass can consume it, because the converted
    // position is visible only here.
    ASSERT_TRUE(synth->deviceRing().pop(got));
    EXPECT_EQ(getI32(got.data(), event_record::kValue), 17 + engineGetSongPosition() - 0 * engineGetBlockSize())
        << "frame 17 of the block";
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A loop request far past the 32-bit range of the device's time fields: the fields hold at
// their end instead of wrapping.
TEST_F(ReWireExchange, ALoopFarOutHoldsTheDevicesLoopFieldsAtTheirEnd)
{
    ASSERT_TRUE(synth->activatePorts());
    TGTransport::instance().setState(TTransport::kDrivenFromOutside);
    struct Case {
        int32_t start, end;
        int32_t wantStart, wantEnd;
    };
    // The first case comes back unchanged: 15360 units are 480 ticks, times 32 again. The others
    // sit at the ends of the 32-bit range, where a wrapped result would miss by about 2^32, far
    // outside the tolerance of 64 units.
    for (const Case& c : {Case{15360, 2 * 15360, 480 * 32, 960 * 32},
                          Case{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                          Case{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}}) {
        synth->deviceRing().push(deviceRecord(14, c.start, c.end));
        synth->processDeviceEvents();
        // A very long locator runs through the tempo map: within a tick of the exact value,
        // or held at the end.
        EXPECT_NEAR(getI32(synth->getDriveInput(), drive_input::kLoopStart), c.wantStart, 64.0) << c.start;
        EXPECT_NEAR(getI32(synth->getDriveInput(), drive_input::kLoopEnd), c.wantEnd, 64.0) << c.end;
    }
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
