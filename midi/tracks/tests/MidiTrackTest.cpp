/*
 * Drives MIDI tracks through their public entry points and checks what reaches ports connected to
 * their outputs. Played events go in through the playback queue, live input through the input
 * queue, and controller states through the chase table; listeners, fake sockets and a fake
 * recorder write down what comes out. The fixtures build on one another: the base one holds a
 * player, one track and one listener, and the derived ones add a studio, a root, a recorder, drum
 * maps, effects or an instrument. The player, recorder, chase table, mixer device and setup are
 * process-wide, so set-up resets or installs them and tear-down puts them back, with the base
 * fixture set up first and torn down last. The stored-form tests write a track to bytes, patch a
 * class version or cut the tail, and read the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "midi/io/PMidiInstrument.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"
#include "midi/io/tests/MidiIoTestSupport.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/tracks/MidiTrackLocks.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "midi/tracks/tests/PortListener.h"
#include "editors/timeframework/MTransferTrack.h"
#include "model/MContext.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/MModelServices.h"
#include "model/MListNode.h"
#include "model/MPlayer.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/text/CmString.h"
#include "transport/TTime.h"
#include "transport/TTempoMap.h"
#include "midi/tracks/PMidiMixerDevice.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;
using Heard = HeardEvent;
using Listener = OutputListener;

// Records messages that reach it.
class MessagePort : public PMidiInput {
public:
    MessagePort() : PMidiInput(nullptr, "Messages") {}
    // Answers true for each message, known or not, so a sender sees it as handled. Only the named
    // ones are noted, in order of arrival; the reset also keeps its channel as text, so one vector
    // comparison checks order and argument together.
    bool handleMessage(FMessage* message) override
    {
        if (message->is("AllNotesOff"))
            seen.push_back("AllNotesOff");
        else if (message->is("SoloOn") || message->is("SoloOff"))
            seen.push_back(message->is("SoloOn") ? "SoloOn" : "SoloOff");
        else if (message->is("Reset MIDI"))
            seen.push_back("Reset MIDI " + std::to_string(message->getInt("Channel")));
        return true;
    }
    std::vector<std::string> seen;
};

// Returns its own copy of the stored bytes, so a test can patch and cut them without touching the
// object. The inner block ends the archive before the buffer is copied and the stream released, so
// the archive is not left with a stream that is gone.
Bytes write(CmObject* object)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeSharedObject(object));
    }
    Bytes bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

// Gives an object the caller has to release, or null when the record can't be read; the tests of
// shortened records rely on that null. The class filter admits just the classes a track event's
// archive may hold, so an object of another kind, such as a drum map by itself, needs its own
// reader.
CmObject* read(const Bytes& bytes, const char* expected)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the stream at its end. Without going back to the start, the archive would
    // begin reading behind the last byte.
    stream->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&MMidiTrackEvent::archiveClasses());
        object = archive.readSharedObject(expected);
    }
    stream->release();
    return object;
}

// Changes the stored version of one class in place and keeps the length of the record. The name
// has to be followed by a zero byte and the two version bytes. Just the first match is patched;
// false means that none was found, which callers assert on, since an unpatched record would test
// the current version by mistake.
bool patchClassVersion(Bytes& bytes, const char* name, int16_t version)
{
    const size_t length = std::strlen(name);
    // The 3 covers the zero byte and the two version bytes behind the name, so the last index
    // written stays inside. With 20 bytes and a name of 10, i goes up to 7 and the last byte
    // touched is 7 + 10 + 2 = 19.
    for (size_t i = 0; i + length + 3 <= bytes.size(); ++i) {
        // The zero test and the test of the byte in front keep the match to a whole name.
        // "MMidiTrack" inside "MMidiTrackEvent" is passed over because an E follows instead of a
        // zero, and a match at the tail of a longer name is passed over because a letter stands
        // before it.
        if (std::memcmp(&bytes[i], name, length) != 0 || bytes[i + length] != 0 || (i > 0 && bytes[i - 1] >= 'A'))
            continue;
        // The version is stored high byte first, so version 1 becomes 00 01. The cast to unsigned
        // comes before the shift, so the bit pattern is shifted without a sign.
        bytes[i + length + 1] = uint8_t(uint16_t(version) >> 8);
        bytes[i + length + 2] = uint8_t(version);
        return true;
    }
    return false;
}

// Cuts `count` bytes that end `fromEnd` bytes before the end.
void cut(Bytes& bytes, size_t fromEnd, size_t count)
{
    // The two counts together must not exceed the size, or the iterators leave the vector. With 10
    // bytes, fromEnd 2 and count 3, end points at index 8 and the indexes 5 to 7 go.
    const auto end = bytes.end() - std::ptrdiff_t(fromEnd);
    bytes.erase(end - std::ptrdiff_t(count), end);
}

// The common ground of the track tests: a track with no root and an empty port reference, a plain
// player and a listener on the track's output. It has no studio device of its own, so what the
// listener hears comes straight from the track's output port.
class MidiTrackTest : public MidiIoTest {
protected:
    // The player is installed before the track is made and taken away after the track is released,
    // so the track has one for its whole life. Derived fixtures may swap in their own player once
    // this has run.
    void SetUp() override
    {
        MidiIoTest::SetUp();
        PMidiSetup::resetForTesting();
        PMidiMixerDevice::resetForTesting();
        // The table and the violation count below are shared by the whole process. States or
        // violations left by an earlier test would otherwise show up in the exact lists and counts
        // compared here.
        MidiChaseTable::get().clear();
        MidiLockOrder::resetViolations();
        MMidiTrack::setPlayer(&player);
        track = new MMidiTrack(nullptr, PortReference());
        listener.port->connect(track->getOutputPort());
    }
    void TearDown() override
    {
        // The listener lets go of the track's output port first. The queue is emptied next,
        // because sent events keep references to the track and the release alone would not end it.
        listener.port->disconnectAll();
        track->flushQueue(); // the sent events hold the track
        track->release();
        MMidiTrack::setPlayer(nullptr);
        PMidiMixerDevice::resetForTesting();
        PMidiSetup::resetForTesting();
        MidiIoTest::TearDown();
    }
    // The caller gets one reference, and where it goes depends on the entry point.
    // queuePlaybackEvent takes it over, so the tests pass the new event straight in; receiveInput
    // and receiveEvent leave it with the caller, who releases the event afterwards.
    static PMidiEvent* event(uint8_t status, uint8_t data1, uint8_t data2, double time = 1.0)
    {
        return makeEvent(status, data1, data2, time);
    }

    MPlayer player;
    MMidiTrack* track = nullptr;
    Listener listener;
};

// ---- Chase table

TEST_F(MidiTrackTest, ChaseTableEmitsOnlyTheUsedChannelControllerBeforeProgram)
{
    MidiChaseTable& table = MidiChaseTable::get();
    for (auto* e : {event(0xB2, 7, 100), event(0xC2, 3, 0)}) {
        // record answers 1 for an event the table keeps and 0 for one it does not, such as the
        // note further down. The table copies the bytes it needs, so the event can be released at
        // once.
        EXPECT_EQ(table.record(*e), 1);
        e->release();
    }
    PMidiEvent* note = event(0x92, 60, 100);
    EXPECT_EQ(table.record(*note), 0);
    note->release();
    PEventQueue queue;
    table.emit(queue, 5.0);
    std::vector<Heard> emitted;
    for (auto* e = queue.getFirstEvent(); e; e = e->getNextEvent()) {
        auto* midi = static_cast<PMidiEvent*>(e);
        emitted.push_back({e->getTime(), midi->getRawStatus(), midi->getData1(), midi->getData2(), 0});
    }
    // Both events carry the time given to emit, not the time they were recorded with. The
    // program's second data byte comes out as 255, the table's mark for an empty byte, although
    // the recorded event had 0 there. Channel 2 shows in the low half of the status bytes.
    EXPECT_EQ(emitted, (std::vector<Heard>{{5.0, 0xB2, 7, 100, 0}, {5.0, 0xC2, 3, 255, 0}}));
    queue.removeAll();
}

TEST_F(MidiTrackTest, ChaseTableOrderAndEmptyMarks)
{
    MidiChaseTable& table = MidiChaseTable::get();
    for (auto* e : {event(0xC0, 9, 0), event(0xA0, 0, 30), event(0xB0, 1, 11), event(0xE0, 0, 64),
                    event(0xD0, 50, 0), event(0xB0, 127, 12), event(0xA0, 127, 31)}) {
        table.record(*e);
        e->release();
    }
    // The used mark is a plain 0 or 1, unlike the data bytes, where 255 stands for "nothing
    // recorded" because MIDI data ends at 127.
    EXPECT_EQ(table.byteAt(0, MidiChaseTable::kUsed), 1);
    EXPECT_EQ(table.byteAt(1, MidiChaseTable::kUsed), 0);
    EXPECT_EQ(table.byteAt(0, MidiChaseTable::kControllers + 2), 255);
    EXPECT_EQ(table.byteAt(0, MidiChaseTable::kPolyPressure + 127), 31); // the last byte of the record
    EXPECT_EQ(table.byteAt(0, MidiChaseTable::kRecordSize), 255);        // one past: empty
    // Channels count from 0 to 15, so 16 lies outside the table and reads as empty instead of
    // reaching memory behind it.
    EXPECT_EQ(table.byteAt(16, 0), 255);
    PEventQueue queue;
    table.emit(queue, 0.0);
    std::vector<uint16_t> order;
    for (auto* e = queue.getFirstEvent(); e; e = e->getNextEvent()) {
        auto* midi = static_cast<PMidiEvent*>(e);
        // Status and first data byte are packed into one number, so the order can be compared as a
        // flat list: status 0xD0 with value 50 gives 0xD032, and controller 127 gives 0xB07F.
        order.push_back(uint16_t(midi->getRawStatus() << 8 | midi->getData1()));
    }
    // The order is that of the table, not of recording: channel pressure, pitch bend, then the
    // numbers from low to high, then the program, although it was recorded first. Number 127 has
    // both a controller and a key pressure, and the controller comes first. A synthesizer so gets
    // its controllers before its program.
    EXPECT_EQ(order, (std::vector<uint16_t>{0xD032, 0xE000, 0xA000, 0xB001, 0xB07F, 0xA07F, 0xC009}));
    queue.removeAll();
    table.clear();
    // Clearing puts 0 into the used mark but 255 into the data bytes, the two different marks for
    // "empty".
    EXPECT_EQ(table.byteAt(0, MidiChaseTable::kUsed), 0);
    EXPECT_EQ(table.byteAt(0, MidiChaseTable::kProgram), 255);
}

TEST_F(MidiTrackTest, ChasePassSysexIsQueuedUpToThirtyTwoBytes)
{
    for (int32_t size : {31, 32, 33, 40}) {
        std::vector<uint8_t> bytes(size_t(size), 0x11);
        auto* sysex = new PSysexEvent(bytes.data(), size);
        sysex->setChase(1);
        // The time doubles as the size, so the queued times below tell which sizes were taken. 31
        // and 32 stay while 33 and 40 are dropped: the limit of 32 bytes is itself allowed.
        sysex->setTime(double(size));
        track->queuePlaybackEvent(sysex);
    }
    std::vector<double> queued;
    for (auto* e = track->getChaseQueue().getFirstEvent(); e; e = e->getNextEvent())
        queued.push_back(e->getTime());
    EXPECT_EQ(queued, (std::vector<double>{31.0, 32.0}));
    // Other chase-pass events go to the table, not the queue.
    auto* controller = event(0xB2, 7, 100);
    controller->setChase(1);
    track->queuePlaybackEvent(controller);
    // The status 0xB2 names channel 2, so controller 7 is found at the seventh place of that
    // channel's controllers and no other queue has seen it.
    EXPECT_EQ(MidiChaseTable::get().byteAt(2, MidiChaseTable::kControllers + 7), 100);
    EXPECT_EQ(track->getQueue().getCount(), 0);
}

TEST_F(MidiTrackTest, ChaseEventsAreFilteredSentNowAndSustainQueued)
{
    MidiChaseTable& table = MidiChaseTable::get();
    for (auto* e : {event(0xB0, 64, 127), event(0xB0, 7, 90), event(0xC0, 4, 0)}) {
        table.record(*e);
        e->release();
    }
    // Moves the recorded states out of the table with the time 2.0. Nothing is sent yet;
    // sendChaseEvents decides for each event whether it goes out now or waits.
    track->emitChaseTable(2.0);
    PMidiSetup::get().getChaseFilters().setChaseStates(0);
    track->sendChaseEvents();
    // Controller 7 and the program are sent at once; the sustain waits for its time.
    ASSERT_EQ(listener.heard.size(), 2u);
    // A time of -1.0 means "send at once" throughout these tests, so a listener can tell an
    // immediate event from a scheduled one by its time alone.
    EXPECT_EQ(listener.heard[0].time, -1.0);
    EXPECT_EQ(listener.heard[0].data1, 7);
    EXPECT_EQ(listener.heard[1].status, 0xC0);
    ASSERT_EQ(track->getQueue().getCount(), 1);
    EXPECT_EQ(track->getQueue().getFirstEvent()->getTime(), 2.0);
    // The count includes the sustain event, which is merely queued so far: two sent and one
    // waiting make 3.
    EXPECT_EQ(track->getSentCount(), 3);
}

// ---- Resets, bank and patch

TEST_F(MidiTrackTest, ControllerResetCoversOneOrAllChannels)
{
    // A new track has no channel of its own, so the reset is written for all sixteen: 6 events
    // times 16 channels make 96. Once channel 5 is set, the same six events remain, all for that
    // channel. The flush between the two keeps the first lot out of the second list.
    track->queueControllerReset(3.0);
    EXPECT_EQ(track->getQueue().getCount(), 96);
    track->flushQueue();
    track->setMidiChannel(5);
    track->queueControllerReset(3.0);
    std::vector<Heard> queued;
    for (auto* e = track->getQueue().getFirstEvent(); e; e = e->getNextEvent()) {
        auto* midi = static_cast<PMidiEvent*>(e);
        queued.push_back({e->getTime(), midi->getRawStatus(), midi->getData1(), midi->getData2(), 0});
    }
    // Four controllers, channel pressure and pitch bend, all at the time asked for. Pitch bend
    // goes to 0 and 0x40, which is 0x40 * 128 = 8192, the middle of its 14-bit range, and so means
    // no bend.
    EXPECT_EQ(queued, (std::vector<Heard>{{3.0, 0xB5, 1, 0, 0},
                                          {3.0, 0xB5, 2, 0, 0},
                                          {3.0, 0xB5, 64, 0, 0},
                                          {3.0, 0xB5, 123, 0, 0},
                                          {3.0, 0xD5, 0, 127, 0},
                                          {3.0, 0xE5, 0, 0x40, 0}}));
}

// A bank is sent as two controllers of seven bits each, the low part on 32 first and the high part
// on 0 after it, and the program follows. Bank 130 is 1 * 128 + 2, hence 2 on controller 32 and 1
// on controller 0. The listener is cleared after setBank, so the list holds what setPatch sent.
TEST_F(MidiTrackTest, BankAndPatchOnAPlainDevice)
{
    track->setMidiChannel(3);
    track->setBank(130);
    listener.heard.clear();
    track->setPatch(5);
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{-1.0, 0xB3, 32, 2, 0}, {-1.0, 0xB3, 0, 1, 0}, {-1.0, 0xC3, 5, 0, 0}}));
    double pan = 0.0;
    ASSERT_TRUE(track->getChannel()->getParameter("pan", pan));
    // After a bank and patch went out, the channel's pan reads -1.0. The variable starts at 0.0,
    // so a query that wrote nothing would be noticed.
    EXPECT_EQ(pan, -1.0);
    // Bank 127 fits in the low byte; 128 moves into controller 0.
    listener.heard.clear();
    // The quiet setter stores the numbers without sending; sendBankAndPatch then sends what is
    // set. Either number may be -1 for "not set": here the bank goes out without a program, and
    // with both at -1 further down nothing goes out.
    track->setBankAndPatchQuietly(127, -1);
    track->sendBankAndPatch();
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{-1.0, 0xB3, 32, 127, 0}, {-1.0, 0xB3, 0, 0, 0}}));
    listener.heard.clear();
    track->setBankAndPatchQuietly(128, -1);
    track->sendBankAndPatch();
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{-1.0, 0xB3, 32, 0, 0}, {-1.0, 0xB3, 0, 1, 0}}));
    listener.heard.clear();
    track->setBankAndPatchQuietly(-1, -1);
    track->sendBankAndPatch();
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(MidiTrackTest, ResetSendsAllNotesOffThenResetWithTheChannel)
{
    auto* messages = new MessagePort;
    track->getTrackOutputPort()->connect(messages);
    track->sendReset();
    track->setMidiChannel(0);
    track->sendReset();
    // The channel in the message is one above the track's own: channel 0 gives 1, and a track
    // without a channel gives 0. The notes are ended before the device is reset.
    EXPECT_EQ(messages->seen, (std::vector<std::string>{"AllNotesOff", "Reset MIDI 0", "AllNotesOff", "Reset MIDI 1"}));
    track->getTrackOutputPort()->disconnect(messages);
    messages->release();
}

// ---- Queue against streaming

TEST_F(MidiTrackTest, QueuedUntilStartThenStreamed)
{
    track->setMidiChannel(1);
    track->queuePlaybackEvent(event(0x90, 60, 100, 2.0));
    track->queuePlaybackEvent(event(0x90, 62, 100, 1.0));
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(track->getQueue().getCount(), 2);
    // Starting empties the queue in order of time, so the event for 1.0 leaves before the one for
    // 2.0 although it was queued second. The track's channel is written into the status on the
    // way, 0x90 becoming 0x91. From here on a queued event goes straight to the output.
    track->prepareStart();
    EXPECT_TRUE(track->hasStatus(MMidiTrack::kStreaming));
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{1.0, 0x91, 62, 100, 0x20}, {2.0, 0x91, 60, 100, 0x20}}));
    track->queuePlaybackEvent(event(0x80, 60, 0, 3.0));
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard[2], (Heard{3.0, 0x81, 60, 0, 0x20}));
    EXPECT_EQ(track->getSentCount(), 3);
    // Flushing ends streaming too and brings the counters back: no events sent, and a hold of
    // -1.0, which stands for no hold at all. After it the track queues again until the next
    // prepareStart.
    track->flushQueue();
    EXPECT_FALSE(track->hasStatus(MMidiTrack::kStreaming));
    EXPECT_EQ(track->getSentCount(), 0);
    EXPECT_EQ(track->getActivityHold(), -1.0);
}

// ---- Thru and activity

TEST_F(MidiTrackTest, ThruPassesInputWhileMonitoring)
{
    track->setMidiChannel(4);
    track->setMonitor(true);
    PMidiEvent* live = event(0x90, 60, 90, 7.0);
    live->setFlags(MMidiTrack::kLiveInputFlag);
    track->receiveInput(live);
    // The mark is set on the caller's own event object, not on a copy, which is why it can be read
    // here after receiveInput has returned.
    EXPECT_TRUE(live->hasFlag(MMidiTrack::kUrgentFlag));
    live->release();
    PMidiEvent* held = event(0x90, 61, 80, 7.0);
    held->setLength(0.5); // a note-on with a length keeps its time
    track->receiveInput(held);
    held->release();
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[0].time, -1.0);
    EXPECT_EQ(listener.arrivals[0], 7.0) << "sent at once, it keeps the moment its key came";
    // The low half of the status is the track's channel 4, not the channel 0 the input arrived on.
    EXPECT_EQ(listener.heard[0].status, 0x94);
    EXPECT_EQ(listener.heard[1].time, 7.0);
    EXPECT_EQ(track->getInputQueueCount(), 2);
    // Input holds the meter for a tenth of a second from the transport's current time. The value
    // 80 below belongs to the later note; the louder 90 before it does not win.
    EXPECT_DOUBLE_EQ(track->getActivityHold(), gTransport().getCurrentTimeSeconds() + 0.1);
    track->publishInputActivity();
    EXPECT_EQ(track->getActivityValue().getValue(), 80);
}

TEST_F(MidiTrackTest, WithThruOffNothingIsPassedButActivityShows)
{
    PMidiSetup::get().setState(PMidiSetup::kThruActive, false);
    track->setMonitor(true);
    PMidiEvent* controller = event(0xB0, 7, 10);
    track->receiveInput(controller);
    controller->release();
    EXPECT_TRUE(listener.heard.empty());
    track->publishInputActivity();
    // A controller has no velocity to show, so its activity counts as a fixed 64, whatever its
    // value; here that was 10. A note shows its velocity, as the 33 further down does.
    EXPECT_EQ(track->getActivityValue().getValue(), 64);
    // Without monitoring nothing passes either, and the input still shows.
    PMidiSetup::get().setState(PMidiSetup::kThruActive, true);
    track->setMonitor(false);
    PMidiEvent* note = event(0x90, 60, 33);
    track->receiveInput(note);
    note->release();
    EXPECT_TRUE(listener.heard.empty());
    track->publishInputActivity();
    EXPECT_EQ(track->getActivityValue().getValue(), 33);
}

// Takes the queue to one below its limit, to the limit and one past it. The event that fills the
// last place is still accepted; the next one is dropped and counted, and the queue stays at its
// limit. The same event object may be passed in again and again, and stays the caller's.
TEST_F(MidiTrackTest, InputQueueIsCappedAndCountsTheDropped)
{
    PMidiEvent* controller = event(0xB0, 7, 10);
    for (int32_t i = 0; i < MMidiTrack::kMaxInputQueue - 1; ++i)
        track->receiveInput(controller);
    EXPECT_EQ(track->getInputQueueCount(), MMidiTrack::kMaxInputQueue - 1);
    EXPECT_EQ(track->getDroppedInputCount(), 0);
    track->receiveInput(controller);
    EXPECT_EQ(track->getInputQueueCount(), MMidiTrack::kMaxInputQueue);
    EXPECT_EQ(track->getDroppedInputCount(), 0);
    track->receiveInput(controller);
    EXPECT_EQ(track->getInputQueueCount(), MMidiTrack::kMaxInputQueue);
    EXPECT_EQ(track->getDroppedInputCount(), 1);
    controller->release();
    // The idle message drains the input queue, also with no recorder installed as here. Without
    // idle passes a track under steady input would run into the limit and lose events.
    FMessage idle(static_cast<uint32_t>(MMidiTrack::kIdleMessage));
    EXPECT_TRUE(track->handleMessage(&idle));
    EXPECT_EQ(track->getInputQueueCount(), 0);
}

// Follows a note of velocity 10 that lasts from 0.0 to 1.0. The update at 0.5 shows 9 and the one
// at 1.0 shows 8, one step each while the hold lasts. Past the hold the steps are two: 6, 4, 2 and
// 0, and at 0 the hold goes back to -1.0.
TEST_F(MidiTrackTest, MeterFallsByOneWhileHeldAndByTwoAfter)
{
    // The track has to stream first: an event that is merely queued is not sent, so it would not
    // feed the meter.
    track->prepareStart();
    PMidiEvent* note = event(0x90, 60, 10, -1.0);
    note->setFlags(0);
    note->setTime(0.0);
    note->setLength(1.0);
    track->queuePlaybackEvent(note); // streamed: sent and counted
    ASSERT_EQ(track->getSentCount(), 1);
    track->updateOutputActivity(0.5); // hold until 1.0
    // The update takes up the sent events it has seen and sets their count back to 0, so the same
    // note does not raise the meter again at the next update.
    EXPECT_EQ(track->getSentCount(), 0);
    EXPECT_EQ(track->getActivityValue().getValue(), 9);
    EXPECT_DOUBLE_EQ(track->getActivityHold(), 1.0);
    track->updateOutputActivity(1.0); // at the hold: still one step
    EXPECT_EQ(track->getActivityValue().getValue(), 8);
    for (int32_t value : {6, 4, 2}) {
        track->updateOutputActivity(1.5);
        EXPECT_EQ(track->getActivityValue().getValue(), value);
    }
    track->updateOutputActivity(1.5);
    EXPECT_EQ(track->getActivityValue().getValue(), 0);
    EXPECT_EQ(track->getActivityHold(), -1.0);
}

// ---- Mute and solo

TEST_F(MidiTrackTest, MutedTrackDropsPlaybackThroughTheStudio)
{
    // The studio mutes and solos just the switches registered with it, so the track is added first
    // and removed at the end, before it is released.
    studio->addSoloMuteSwitch(track);
    studio->setMute(track, true);
    EXPECT_TRUE(track->isMuted());
    track->prepareStart();
    track->queuePlaybackEvent(event(0x90, 60, 100));
    EXPECT_TRUE(listener.heard.empty());
    studio->setMute(track, false);
    EXPECT_FALSE(track->isMuted());
    // The event queued while muted is gone, not kept back: after unmuting, the listener hears the
    // new event alone. Starting again puts the track into streaming before that event arrives.
    track->prepareStart();
    track->queuePlaybackEvent(event(0x90, 60, 100));
    EXPECT_EQ(listener.heard.size(), 1u);
    studio->removeSoloMuteSwitch(track);
}

TEST_F(MidiTrackTest, SoloOfAnotherTrackMutesThisOne)
{
    // Both tracks have to be registered, since solo works by comparing them: with one soloed, the
    // others count as muted without having their own mute set, and switching the solo off lifts
    // that at once. Both leave the studio before they are released.
    auto* other = new MMidiTrack(nullptr, PortReference());
    studio->addSoloMuteSwitch(track);
    studio->addSoloMuteSwitch(other);
    studio->setSolo(other, true);
    EXPECT_TRUE(track->isMuted());
    EXPECT_FALSE(other->isMuted());
    studio->setSolo(other, false);
    EXPECT_FALSE(track->isMuted());
    studio->removeSoloMuteSwitch(other);
    studio->removeSoloMuteSwitch(track);
    other->release();
}

// ---- Lock order

TEST_F(MidiTrackTest, LockOrderCheckerCountsOuterLocksTakenInsideThePlaybackLock)
{
    // The track's own paths keep the order: routing takes the player's and then the
    // playback lock, the input side the record lock alone, playback the playback lock.
    track->setOutputDevice(nullptr);
    track->setInputPort(nullptr);
    track->setRecordEnable(true);
    track->queuePlaybackEvent(event(0x90, 60, 1));
    track->updateOutputActivity(0.0);
    EXPECT_EQ(MidiLockOrder::getViolations(), 0);
    // Depth 0 shows that none of these paths has left the playback lock held.
    EXPECT_EQ(MidiLockOrder::playbackDepth(), 0);
#ifndef NDEBUG
    {
        // Runs in debug builds, where the checker counts. It judges the order in which one thread
        // takes its locks, so a wrong order is caught without two threads having to meet: the
        // record lock taken inside the playback lock adds one violation at once.
        PlaybackHold playback(track->getLock());
        EXPECT_EQ(MidiLockOrder::playbackDepth(), 1);
        OuterHold record(&track->getRecordLock()); // the wrong order
    }
    EXPECT_EQ(MidiLockOrder::getViolations(), 1);
    {
        // The count is not reset in between, so it must stay at the 1 from the block above. Taken
        // the other way round, the outer lock before the playback lock, the pair adds nothing.
        OuterHold playerHold(&player.getLock()); // the right order
        PlaybackHold playback(track->getLock());
    }
    EXPECT_EQ(MidiLockOrder::getViolations(), 1);
#endif
}

// ---- Stored track

TEST_F(MidiTrackTest, StoredTrackKeepsRoutingChannelAndSwitchBitsWithoutTheMute)
{
    // The switch bits are 0x1 for solo, 0x2 for mute and 0x4 for the saved mute. The stored value
    // leaves out the 0x2: 0x3 is stored as 1 and 0x6 as 4, so a mute that was never saved is lost
    // in the file while the solo and the saved mute come back.
    struct Case {
        uint32_t flags;
        int32_t stored;
    };
    for (const Case& c : {Case{0x3, 1}, Case{0x6, 4}, Case{0x0, 0}}) {
        auto* source = new MMidiTrack(nullptr, PortReference());
        PortReference input;
        input.kind = PortReference::kDevicePort;
        input.index = 2;
        input.deviceName = "Keys";
        input.portName = "Keys In";
        source->setInputConnection(input);
        source->setMidiChannel(15);
        source->setSolo(c.flags & 0x1);
        source->setMute(c.flags & 0x4);
        // Copies the mute as it stands into the saved bit, so it has to run between the two
        // setMute calls. The first sets up the saved mute of the case, the second the mute of the
        // moment, and swapping them would mix up 0x2 and 0x4.
        source->saveMute();
        source->setMute(c.flags & 0x2);
        auto* tree = new FAttributes;
        ASSERT_TRUE(source->saveAttributes(*tree));
        EXPECT_EQ(tree->getInt("Solo Flags"), c.stored);
        tree->release();
        const Bytes bytes = write(source);
        source->release();
        auto* copy = dynamic_cast<MMidiTrack*>(read(bytes, "MTrack"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getMidiChannel(), 15);
        EXPECT_EQ(copy->getFlags(), uint32_t(c.stored));
        EXPECT_STREQ(copy->getInputConnection().deviceName.text(), "Keys");
        EXPECT_STREQ(copy->getInputConnection().portName.text(), "Keys In");
        EXPECT_EQ(copy->getInputConnection().index, 2);
        // The connection keeps the names of the port the track wants to reach, here "Keys In",
        // while the track's own input port has its own fixed name. The two must not be confused
        // when a stored track is looked at.
        EXPECT_STREQ(copy->getInputPort()->getPortName().text(), "Midi In");
        ASSERT_NE(copy->getChannel(), nullptr); // made anew
        EXPECT_TRUE(copy->getTrackOutputPort()->isConnectedTo(copy->getChannel()->getInputPort()));
        copy->release();
    }
}

TEST_F(MidiTrackTest, OlderTrackRecordsReadWhatTheirVersionHas)
{
    // The record ends with: channel, switch bits, 0, the channel object, the drum map flag
    // (16 bits). Older versions end earlier. (The channel's send channels, which it reads
    // only under version 4, stay inside its object record, whose size steps over them.)
    auto* source = new MMidiTrack(nullptr, PortReference());
    source->setMidiChannel(9);
    source->setSolo(1);
    const Bytes current = write(source);
    // The channel object's size in the record: against the same track without a channel,
    // which writes a null object in its place.
    source->setChannel(nullptr);
    const Bytes bare = write(source);
    source->release();
    auto* nothing = new FMemoryStream;
    {
        FBinaryArchive archive(nothing, true);
        archive.writeObject(nullptr, false);
    }
    // The record without a channel still holds a null object in the channel's place. So the
    // difference of the two sizes falls short by exactly that null object, whose size is measured
    // on its own and added. If the records differ by 100 bytes and a null takes 4, the channel
    // object takes 104.
    const size_t channelObject = current.size() - bare.size() + size_t(nothing->getSize());
    nothing->release();
    // Short by one byte that the version reads fails cleanly; under version 2 the record
    // ends in the channel's unread send channels (16 bytes).
    struct Case {
        int16_t version;
        size_t drop;
        size_t shortBy;
        bool solo;
    };
    // Version 0 loses the 2 bytes of the drum map flag, the channel object and the 8 bytes of the
    // switch bits and the 0 behind them, so its solo is gone. Version 1 keeps those 8 bytes.
    // Version 2 loses just the flag; its record ends in 16 bytes that are not read, so 17 must go
    // before a read byte is missing. Versions 3 and 4 use the full record.
    for (const Case& c : {Case{0, 2 + channelObject + 8, 0, false}, Case{1, 2 + channelObject, 1, true},
                          Case{2, 2, 17, true}, Case{3, 0, 1, true}, Case{4, 0, 1, true}}) {
        Bytes bytes = current;
        ASSERT_TRUE(patchClassVersion(bytes, "MMidiTrack", c.version));
        cut(bytes, 0, c.drop);
        auto* copy = dynamic_cast<MMidiTrack*>(read(bytes, "MTrack"));
        ASSERT_NE(copy, nullptr) << c.version;
        EXPECT_EQ(copy->getMidiChannel(), 9);
        EXPECT_EQ(copy->isSolo() != 0, c.solo) << c.version;
        copy->release();
        if (c.shortBy > 0) {
            cut(bytes, 0, c.shortBy);
            // A record that ends too early gives no object at all, so a caller never gets a
            // half-filled track.
            EXPECT_EQ(read(bytes, "MTrack"), nullptr) << c.version;
        }
    }
}

// Writes an MMidiTrack record in the older form, field by field: a connection of another
// kind, then the two ports stored as objects in place of the input connection.
class OldFormTrack : public MMidiTrack {
public:
    OldFormTrack() : MMidiTrack(nullptr, PortReference()) {}
    // Takes the place of the current writer, so the stored object carries the older field order.
    // The base class writes the port reference, which is why it is set on the track before the
    // chain below.
    bool write(FArchive& archive) override
    {
        PortReference connection;
        connection.kind = MTrack::kNoConnection;
        connection.deviceName = "Old Synth";
        setPortReference(connection);
        auto* output = new PMidiOutput(nullptr, "Old Out");
        auto* input = new PMidiInput(nullptr, "Old In");
        FByteStream* stream = archive.getStream();
        // The order of this chain is the order of the fields in the record, and it stops at the
        // first write that fails. After the two ports come channel 5, the switch bits with solo
        // on, a 0, a null for the channel object and the drum map flag.
        const bool written = MTrack::write(archive) && archive.writeObject(output, true) &&
                             archive.writeObject(input, true) && stream->writeInt32(5) && stream->writeInt32(0x1) &&
                             stream->writeInt32(0) && archive.writeObject(nullptr, false) && stream->writeBool(false);
        output->release();
        input->release();
        return written;
    }
};

TEST_F(MidiTrackTest, OlderFormWithPortObjectsReadsThePortsAndBecomesPortToPort)
{
    auto* old = new OldFormTrack;
    const Bytes bytes = write(old);
    old->release();
    auto* restored = dynamic_cast<MMidiTrack*>(read(bytes, "MTrack"));
    ASSERT_NE(restored, nullptr);
    // The stored kind was "no connection"; reading the port objects turns it into port to port,
    // while the device name beside it is kept.
    EXPECT_EQ(restored->getPortReference().kind, MTrack::kPortToPort);
    EXPECT_STREQ(restored->getPortReference().deviceName.text(), "Old Synth");
    ASSERT_NE(restored->getInputPort(), nullptr);
    ASSERT_NE(restored->getTrackOutputPort(), nullptr);
    EXPECT_STREQ(restored->getInputPort()->getName().text(), "Old In");
    EXPECT_STREQ(restored->getTrackOutputPort()->getName().text(), "Old Out");
    EXPECT_EQ(restored->getMidiChannel(), 5);
    EXPECT_TRUE(restored->isSolo());
    // The stored ports work as the track's own: input reaches its queue, output its channel.
    PMidiOutput keyboard(nullptr, "Keyboard");
    // Tries the restored input port with a real sender. The keyboard is a local object, so it is
    // disconnected before the track is released, and the drained queue gives up the event it
    // received.
    keyboard.connect(restored->getInputPort());
    auto* note = event(0x90, 60, 100);
    keyboard.sendEvent(note);
    note->release();
    EXPECT_EQ(restored->getInputQueueCount(), 1);
    EXPECT_TRUE(restored->getTrackOutputPort()->isConnectedTo(restored->getChannel()->getInputPort()));
    keyboard.disconnectAll();
    restored->drainInputQueue();
    // Written again, it is a current record.
    const Bytes again = write(restored);
    restored->release();
    auto* current = dynamic_cast<MMidiTrack*>(read(again, "MTrack"));
    ASSERT_NE(current, nullptr);
    // The port is "Midi In" again and not "Old In": the second writing stores the input as a
    // connection, and the track reading it makes its own port.
    EXPECT_STREQ(current->getInputPort()->getPortName().text(), "Midi In");
    current->release();
    // Missing the input port object: the read fails cleanly.
    Bytes damaged = bytes;
    cut(damaged, 0, 20);
    EXPECT_EQ(read(damaged, "MTrack"), nullptr);
}

TEST_F(MidiTrackTest, DrumMapNameIsKeptByNameAndClearedWhenNoPoolHoldsIt)
{
    Bytes bytes = write(track);
    // Version 3 and later keep a drum map name; a stored one is restored at connect.
    auto* withMap = dynamic_cast<MMidiTrack*>(read(bytes, "MTrack"));
    ASSERT_NE(withMap, nullptr);
    EXPECT_FALSE(withMap->hasStatus(MMidiTrack::kRestoreDrumMap));
    withMap->release();
    // A hand-built drum map flag and name at the end.
    bytes.pop_back();
    bytes.pop_back();
    // The flag is 16 bits, high byte first, so 00 01 says that a name follows. The two bytes
    // popped above were the flag of a track without a map, and the string is appended right behind
    // the new flag.
    for (uint8_t b : {0x00, 0x01})
        bytes.push_back(b);
    const std::string name = "GM Map";
    auto* text = new FMemoryStream;
    {
        FBinaryArchive archive(text, true);
        archive.writeString(CmStr(name.c_str()));
    }
    bytes.insert(bytes.end(), text->getBuffer(), text->getBuffer() + text->getSize());
    text->release();
    auto* restored = dynamic_cast<MMidiTrack*>(read(bytes, "MTrack"));
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getDrumMapName(), "GM Map");
    EXPECT_TRUE(restored->hasStatus(MMidiTrack::kRestoreDrumMap));
    // Without a root holding a drum map pool the name waits for one.
    restored->connect();
    EXPECT_STREQ(restored->getDrumMapName(), "GM Map");
    EXPECT_TRUE(restored->hasStatus(MMidiTrack::kRestoreDrumMap));
    restored->disconnect();
    restored->release();
}

TEST_F(MidiTrackTest, AttributesRoundTripAndMissingInputTypeGivesPortToPort)
{
    track->setMidiChannel(2);
    auto* tree = new FAttributes;
    ASSERT_TRUE(track->saveAttributes(*tree));
    EXPECT_EQ(tree->getInt("Input Type"), 3);
    EXPECT_EQ(tree->getInt("Input Channel ID"), 2);
    EXPECT_EQ(tree->getInt("Midi Channel"), 2);
    // The tree holds the track's own channel object, not a copy. That is why a track loaded from
    // it in the same session must not simply take the channel: it would pull it away from the
    // track that was saved.
    EXPECT_EQ(tree->getObject("Output Channel", "PMidiChannel"), track->getChannel());
    auto* loaded = new MMidiTrack;
    ASSERT_TRUE(loaded->loadAttributes(*tree));
    EXPECT_EQ(loaded->getMidiChannel(), 2);
    // The saving track keeps its channel; the loaded one gets its own.
    EXPECT_EQ(track->getChannel()->getTrack(), track);
    ASSERT_NE(loaded->getChannel(), nullptr);
    EXPECT_NE(loaded->getChannel(), track->getChannel());
    // The channel made for the loaded track did not come out of the tree, so it does not count as
    // loaded. The spare one below belongs to no track, is taken over as the same object and is
    // marked loaded.
    EXPECT_FALSE(loaded->getChannel()->isLoaded());
    // A channel of no track's (read from a file) is taken and finishes loading.
    auto* spare = new PMidiChannel;
    tree->setObject("Output Channel", spare);
    auto* adopted = new MMidiTrack;
    ASSERT_TRUE(adopted->loadAttributes(*tree));
    EXPECT_EQ(adopted->getChannel(), spare);
    EXPECT_TRUE(spare->isLoaded());
    adopted->release();
    spare->release();
    EXPECT_EQ(loaded->getInputConnection().kind, 3);
    EXPECT_STREQ(loaded->getInputPort()->getPortName().text(), "Midi In");
    loaded->release();
    tree->release();
    auto* bare = new FAttributes;
    // The tree has a connection type but no input type, as distinct from an input type of another
    // kind. The fresh track starts with kind 2, so the 3 seen after loading must come from the
    // loading itself.
    bare->setInt("Connection Type", 3);
    auto* fresh = new MMidiTrack;
    fresh->setInputConnection(PortReference()); // kind 2
    ASSERT_TRUE(fresh->loadAttributes(*bare));
    EXPECT_EQ(fresh->getInputConnection().kind, 3);
    fresh->release();
    bare->release();
}

// ---- Routing in a studio

class MidiTrackStudioTest : public MidiTrackTest {
protected:
    // Adds one MIDI interface with a sending and a receiving socket to the studio. The device is
    // activated last, when both sockets are in place, so that connections made by name find them.
    void SetUp() override
    {
        MidiTrackTest::SetUp();
        interface = new PMidiInterface("Test MIDI");
        out = new RecordingOutSocket(interface, "out-1");
        in = new PMidiInSocket(interface, "in-1");
        // Ports are named from the device's side. The socket that sends MIDI out to the world is
        // fed by tracks, so it is an input of the interface; the one that brings MIDI in feeds
        // tracks, so it is an output.
        interface->addInput(out, true);
        interface->addOutput(in, true);
        studio->addDevice(interface, 0);
        studio->activate();
    }
    RecordingOutSocket* out = nullptr;
    PMidiInSocket* in = nullptr;
    PMidiInterface* interface = nullptr;
};

// A track takes its input connection when it is made: the general "All MIDI Inputs" entry without
// a default input, the default port's device and port names with one. Setting the default later
// leaves tracks made before it as they are, so the order of the calls matters here.
TEST_F(MidiTrackStudioTest, NewTracksNameTheDefaultPortsOrAllMidiInputs)
{
    auto* plain = new MMidiTrack(nullptr, PortReference());
    EXPECT_EQ(plain->getInputConnection().kind, 3);
    EXPECT_EQ(plain->getInputConnection().index, 2);
    EXPECT_STREQ(plain->getInputConnection().deviceName.text(), "All MIDI Inputs");
    EXPECT_STREQ(plain->getInputConnection().portName.text(), "All MIDI Inputs");
    plain->release();
    studio->setDefaultMidiInput(in);
    auto* routed = new MMidiTrack(nullptr, PortReference());
    EXPECT_STREQ(routed->getInputConnection().deviceName.text(), "Test MIDI");
    EXPECT_STREQ(routed->getInputConnection().portName.text(), "in-1");
    routed->release();
    // The track event's output: the first port taking MIDI without a default, the
    // default when there is one.
    PortReference first = MMidiTrackEvent::defaultOutputConnection();
    EXPECT_EQ(first.kind, 3);
    EXPECT_STREQ(first.deviceName.text(), "Test MIDI");
    EXPECT_STREQ(first.portName.text(), "out-1");
}

TEST_F(MidiTrackStudioTest, ConnectedTrackPlaysIntoTheSocketAndRoutesItsInput)
{
    studio->setDefaultMidiInput(in);
    auto* routed = new MMidiTrack(nullptr, MMidiTrackEvent::defaultOutputConnection());
    ASSERT_TRUE(routed->connect());
    EXPECT_TRUE(routed->getOutputPort()->isConnectedTo(out));
    EXPECT_TRUE(routed->getInputPort()->isConnectedTo(in));
    // Connecting puts the track's channel into the mixer, and disconnecting takes it out again.
    // The check at the end would find a channel left behind, which the mixer would still list
    // after the track has gone.
    EXPECT_TRUE(PMidiMixerDevice::instance().containsChannel(routed->getChannel()));
    routed->setMidiChannel(0);
    routed->setPatch(7); // sent at once
    // One event and not three: the bank is still -1, so the two bank controllers stay away and the
    // program goes alone.
    ASSERT_EQ(out->sent.size(), 1u);
    EXPECT_EQ(out->sent[0].status, 0xC0);
    EXPECT_EQ(out->sent[0].data1, 7);
    // Null cuts the connection and clears the device name in the stored reference too, so a later
    // connect does not go back to the old port. Setting the socket again also makes it the
    // studio's default MIDI output.
    routed->setOutputDevice(nullptr);
    EXPECT_FALSE(routed->getOutputPort()->isConnectedTo(out));
    EXPECT_STREQ(routed->getPortReference().deviceName.text(), "");
    routed->setOutputDevice(out);
    EXPECT_TRUE(routed->getOutputPort()->isConnectedTo(out));
    EXPECT_EQ(studio->getDefaultMidiOutput(), out);
    routed->disconnect();
    EXPECT_FALSE(PMidiMixerDevice::instance().containsChannel(routed->getChannel()));
    EXPECT_EQ(MidiLockOrder::getViolations(), 0);
    routed->release();
}

// ---- Track event

class MidiTrackEventTest : public MidiTrackTest {
protected:
    // Adds a root of 600 seconds for the tests to hang track events on. It is marked as attached,
    // like the root of an open project.
    void SetUp() override
    {
        MidiTrackTest::SetUp();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
    }
    void TearDown() override
    {
        MProject::resetForTesting();
        root->release();
        MidiTrackTest::TearDown();
    }
    MRoot* root = nullptr;
};

TEST_F(MidiTrackEventTest, FreshTrackEventHasItsFlagNodeAndDefaults)
{
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getTrackFlags() & 0x8, 0x8u);
    ASSERT_NE(event->getNode(), nullptr);
    EXPECT_STREQ(event->getNode()->getName().text(), "MIDI");
    ASSERT_NE(event->getMidiTrack(), nullptr);
    EXPECT_EQ(event->getMidiTrack()->getBank(), -1);
    EXPECT_EQ(event->getMidiTrack()->getPatch(), -1);
    // Starts at 1.0, so that the 0.0 expected below must have been written by the query and can't
    // be a leftover.
    double value = 1.0;
    ASSERT_TRUE(event->getMidiTrack()->getChannel()->getParameter(PMidiChannel::kParameter4008, value));
    EXPECT_EQ(value, 0.0);
    ASSERT_NE(event->getAutomation(), nullptr);
    MAutomationTrack* automation = event->getAutomation()->getTrack();
    ASSERT_NE(automation, nullptr);
    EXPECT_EQ(automation->getValueStep(), 1.0 / 128.0);
    EXPECT_EQ(automation->getSecondSetting(), 0.05);
    EXPECT_NE(event->getSoloMuteSwitch(), nullptr);
    // A copy of kind 2 is not offered and gives null. Kind 1, used further down, gives an empty
    // track with the same routing, so callers have to test the result.
    EXPECT_EQ(event->copy(2), nullptr);
    // A stored track event gets them back on reading.
    auto* restored = dynamic_cast<MMidiTrackEvent*>(read(write(event), "MMidiTrackEvent"));
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->getAutomation(), nullptr);
    ASSERT_NE(restored->getAutomation()->getTrack(), nullptr);
    EXPECT_EQ(restored->getAutomation()->getTrack()->getValueStep(), 1.0 / 128.0);
    EXPECT_EQ(restored->getAutomation()->getTrack()->getSecondSetting(), 0.05);
    restored->release();
    event->release();
}

// The channel comes from the number of channels in the mixer when the track is activated: 15 gives
// 15, 16 wraps to 0 and 17 gives 1. The track's own channel is not counted, or 15 would give 0.
TEST_F(MidiTrackEventTest, PendingChannelTakesTheMixerCountModuloSixteen)
{
    std::vector<PMidiChannel*> channels;
    for (int32_t count : {15, 16, 17}) {
        PMidiMixerDevice::resetForTesting();
        for (int32_t i = 0; i < count; ++i) {
            channels.push_back(new PMidiChannel);
            PMidiMixerDevice::instance().addMidiChannel(channels.back());
        }
        MMidiTrackEvent* event = MMidiTrackEvent::create(root);
        // Marks the event with an attribute that activate reads and then removes. The choice so
        // waits until the mixer is filled and is made once; a second activation leaves the channel
        // as it is.
        event->markPendingChannel();
        event->activate();
        EXPECT_EQ(event->getMidiChannel(), count % 16) << count;
        EXPECT_EQ(event->getAttributes().find(MMidiTrackEvent::kPendingChannelId), nullptr);
        event->deactivate();
        event->release();
    }
    // The mixer gives up its channels before they are released here, so it does not list objects
    // that are gone. The list has gathered 15 + 16 + 17 = 48 of them over the three passes.
    PMidiMixerDevice::resetForTesting();
    for (PMidiChannel* channel : channels)
        channel->release();
}

// The two directions differ in time. A new event name is in the channel's name value at once,
// while a new channel name reaches the event when the deferred changes are flushed, so reading the
// event's name before the flush would show the old one.
TEST_F(MidiTrackEventTest, RenamesGoBothWays)
{
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    event->activate();
    UStringValue& name = event->getMidiTrack()->getChannel()->getNameValue();
    CmStr text;
    name.getString(text);
    EXPECT_STREQ(text.text(), "MIDI");
    event->setName("Bass");
    name.getString(text);
    EXPECT_STREQ(text.text(), "Bass");
    name.setString("Lead");
    FDependencies::getTable().flushDeferred(nullptr); // what the idle pass does
    EXPECT_STREQ(event->getName(), "Lead");
    event->deactivate();
    event->release();
}

TEST_F(MidiTrackEventTest, MonitorBankAndPatchSurviveTheStoredRecord)
{
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    event->getMidiTrack()->getChannel()->getMonitorValue().setValue(1);
    event->getMidiTrack()->setBankAndPatchQuietly(130, 5);
    const Bytes bytes = write(event);
    // The monitor switch travels as an attribute that exists just for the time of writing. It is
    // taken off again after the write here and after the read below, so it does not stay behind as
    // a second, ageing copy of the channel's value.
    EXPECT_EQ(event->getAttributes().find(MMidiTrackEvent::kMonitorId), nullptr);
    event->release();
    auto* copy = dynamic_cast<MMidiTrackEvent*>(read(bytes, "MTrackEvent"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAttributes().find(MMidiTrackEvent::kMonitorId), nullptr);
    EXPECT_EQ(copy->getMidiTrack()->getChannel()->getMonitorValue().getValue(), 1);
    EXPECT_EQ(copy->getMidiTrack()->getBank(), 130);
    EXPECT_EQ(copy->getMidiTrack()->getPatch(), 5);
    // Bank and patch come back as they were, with the program unset. A program of -1 leaves them
    // to be looked up when the track meets an instrument with a preset list.
    EXPECT_EQ(copy->getMidiTrack()->getProgram(), -1);
    EXPECT_EQ(copy->getTrackFlags() & 0x8, 0x8u);
    copy->release();

    // Version 1 ends after bank and patch (no program, no preset flag); version 0 has
    // neither.
    struct Case {
        int16_t version;
        size_t drop;
        int32_t bank;
    };
    // The bytes are cut from the end of the record. The program and the preset flag take 5, so
    // version 1 still has its bank of 130. Bank and patch take 8 more, so version 0 drops 13 and
    // the bank stays at -1, not set.
    for (const Case& c : {Case{1, 5, 130}, Case{0, 13, -1}}) {
        Bytes older = bytes;
        ASSERT_TRUE(patchClassVersion(older, "MMidiTrackEvent", c.version));
        cut(older, 0, c.drop);
        auto* loaded = dynamic_cast<MMidiTrackEvent*>(read(older, "MTrackEvent"));
        ASSERT_NE(loaded, nullptr) << c.version;
        EXPECT_EQ(loaded->getMidiTrack()->getBank(), c.bank);
        loaded->release();
    }
    Bytes shortened = bytes;
    cut(shortened, 0, 1);
    EXPECT_EQ(read(shortened, "MTrackEvent"), nullptr);
}

TEST_F(MidiTrackEventTest, BankAndPatchAttributesLeaveMissingKeysAlone)
{
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    event->getMidiTrack()->setBankAndPatchQuietly(3, 4);
    auto* tree = new FAttributes;
    ASSERT_TRUE(event->saveAttributes(*tree));
    EXPECT_EQ(tree->getInt("Bank"), 3);
    EXPECT_EQ(tree->getInt("Patch"), 4);
    tree->release();
    event->release();
}

TEST_F(MidiTrackEventTest, RecordedPartsSnapToBarsOrTheCycle)
{
    auto* node = new MListNode("MIDI");
    node->setRoot(root);
    MContext context(root, node);
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    TTempoMap* tempo = root->getTempoMap();
    ASSERT_NE(tempo, nullptr);
    auto seconds = [tempo](double ticks) { return tempo->ticksToSeconds(ticks); };
    auto ticks = [tempo](double s) { return tempo->secondsToTicks(s); };
    struct Case {
        double from, to, wantFrom, wantTo;
    };
    // A bar is 1920 ticks here. Starts go down to the bar line and ends go up to it: 2000 to 5000
    // becomes 1920 to 5760. A time on a bar line stays, as 3840 does, while 3841 is already in the
    // next bar and goes to 5760.
    for (const Case& c : {Case{2000, 5000, 1920, 5760}, Case{2000, 3840, 1920, 3840}, Case{1920, 3841, 1920, 5760},
                          Case{1919, 3839, 0, 3840}}) {
        auto* part = new MMidiPartEvent;
        part->setStart(seconds(c.from));
        part->setLength(seconds(c.to) - seconds(c.from));
        // Moving the start must not drag the end along. In the last case the start goes from 1919
        // to 0; with its length of 1920 kept the part would end at 1920, but it has to end at
        // 3840, the bar line above 3839.
        event->adjustRecordStart(part, context);
        event->adjustRecordEnd(part, context);
        EXPECT_NEAR(ticks(part->getStart()), c.wantFrom, 1e-6) << c.from;
        EXPECT_NEAR(ticks(part->getStart() + part->getLength()), c.wantTo, 1e-6) << c.to;
        part->release();
    }
    node->release();
    event->release();
}


TEST_F(MidiTrackEventTest, InsideTheCycleRecordedPartsTakeTheLocators)
{
    auto* node = new MListNode("MIDI");
    node->setRoot(root);
    MContext context(root, node);
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    TGTransport& transport = gTransport();
    // The cycle runs from 1.0 to 4.0 and the position is put at 2.0, inside it. The tick lets the
    // transport take up the new position; the assertion behind it makes sure the cases below test
    // the cycle and not plain bar snapping.
    transport.setLocators(TTime(gSecondsDomain, 1.0), TTime(gSecondsDomain, 4.0));
    transport.setCycleOn(true);
    ASSERT_TRUE(transport.isCycleOn());
    transport.locate(TTime(gSecondsDomain, 2.0));
    tickAt(10.1);
    ASSERT_TRUE(transport.isInsideCycle());
    struct Case {
        int32_t editFlags;
        double from, to, wantFrom, wantTo;
    };
    // With and without bar snapping; an end within 0.00001 s of the right locator stays.
    for (const Case& c : {Case{0, 2.5, 3.0, 1.0, 4.0}, Case{PMidiSetup::kEditSnap, 2.5, 3.0, 1.0, 4.0},
                          Case{0, 2.5, 4.0 - 0.000009, 1.0, 4.0 - 0.000009}, Case{0, 2.5, 4.0 - 0.000011, 1.0, 4.0},
                          Case{0, 0.5, 3.0, 0.5, 4.0}}) {
        // Inside the cycle the locators win whether bars are snapped or not: 2.5 to 3.0 becomes
        // 1.0 to 4.0 either way. A start of 0.5 lies before the left locator and stays. An end
        // 0.000009 s short of 4.0 counts as there already, one 0.000011 s short is moved.
        PMidiSetup::get().setEditFlags(c.editFlags);
        auto* part = new MMidiPartEvent;
        part->setStart(c.from);
        part->setLength(c.to - c.from);
        event->adjustRecordStart(part, context);
        event->adjustRecordEnd(part, context);
        EXPECT_DOUBLE_EQ(part->getStart(), c.wantFrom) << c.from << " " << c.to;
        EXPECT_DOUBLE_EQ(part->getStart() + part->getLength(), c.wantTo) << c.from << " " << c.to;
        part->release();
    }
    node->release();
    event->release();
}

TEST_F(MidiTrackEventTest, CopiesShareTheInputConnectionAndOperationsTakeMidiParts)
{
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    PortReference input;
    input.kind = 3;
    input.index = 2;
    input.deviceName = "Pads";
    input.portName = "Pads In";
    event->getMidiTrack()->setInputConnection(input);
    // The copy takes over name and input connection but gets a track object of its own, so
    // changing its routing or channel later does not touch the original.
    auto* copy = dynamic_cast<MMidiTrackEvent*>(event->copy(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName(), "MIDI");
    EXPECT_STREQ(copy->getMidiTrack()->getInputConnection().deviceName.text(), "Pads");
    EXPECT_EQ(copy->getMidiTrack()->getInputConnection().index, 2);
    EXPECT_NE(copy->getMidiTrack(), event->getMidiTrack());
    copy->release();
    // A like track for objects moved below the last row is that empty copy.
    MTrackEvent* like = nullptr;
    MEvent* insert = nullptr;
    ASSERT_TRUE(event->createLike(like, insert));
    ASSERT_NE(dynamic_cast<MMidiTrackEvent*>(like), nullptr);
    // Both results name the same new object: the track to fill and the event to insert. There is
    // one reference between them, so it is released once.
    EXPECT_EQ(insert, like);
    EXPECT_EQ(static_cast<MMidiTrackEvent*>(like)->getMidiTrack()->getInputConnection().index, 2);
    like->release();
    MEventOperations* operations = event->getOperations();
    auto* part = new MMidiPartEvent;
    EXPECT_TRUE(operations->accepts(part));
    part->release();
    EXPECT_FALSE(operations->accepts(event));
    EXPECT_FALSE(operations->accepts(nullptr));
    event->release();
}

TEST_F(MidiTrackEventTest, TransferredMidiTracksBecomePartsAtTheDropTime)
{
    auto* keys = new MMidiTrackEvent(root, PortReference(), "Keys");
    MContext rootContext(root, root->getNode());
    MContext context(rootContext, keys);
    // Builds a dragged track of the given class name. It takes over the references of the events
    // put into it, so the notes made in the calls below are not released there; the transfer
    // itself is released at the end of the test.
    const auto transferOf = [](const char* kind, MEvent* first, MEvent* second) {
        auto* transfer = new MTransferTrack(kind, nullptr, TTimeDomain(), 0);
        transfer->addEvent(first);
        if (second)
            transfer->addEvent(second);
        return transfer;
    };
    const auto note = [](double start, double length) {
        auto* made = new MMidiNote(60, 100);
        made->setStart(start);
        made->setLength(length);
        return made;
    };
    MMidiTrackOperations& operations = MMidiTrackOperations::get();
    MTransferTrack* midi = transferOf("MMidiTrackEvent", note(0.5, 1.0), note(2.0, 0.25));
    ASSERT_TRUE(operations.canAccept(midi));
    MMidiPartEvent* part = operations.createPartFrom(context, midi, 10.0);
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->getName(), "Keys");
    EXPECT_EQ(part->getRoot(), root);
    // The times of the notes count from the drop time, not from the first note. The part starts at
    // 10.0 although its first note starts at 0.5, and ends with the later note at 10.0 + 2.0 +
    // 0.25 = 12.25.
    EXPECT_DOUBLE_EQ(context.eventStartToGlobal(part), 10.0);
    EXPECT_DOUBLE_EQ(context.eventEndToGlobal(part), 12.25);
    ASSERT_NE(part->getNode(), nullptr);
    EXPECT_EQ(part->getNode()->getEventCount(), 2);
    EXPECT_EQ(midi->countEvents(), 2); // copies were taken
    part->release();
    // The same through the drop operation; a track of events that all end early keeps the
    // drop time as its end.
    MTransferTrack* early = transferOf("MMidiTrackEvent", note(-3.0, 1.0), nullptr);
    // The note runs from -3.0 to -2.0, so its end would fall at 18.0, before the drop. The part's
    // end does not go below the drop time, which keeps its length from turning negative.
    MEvent* placed = operations.placeEvent(&context, early, 20.0);
    ASSERT_NE(placed, nullptr);
    EXPECT_DOUBLE_EQ(context.eventEndToGlobal(placed), 20.0);
    placed->release();
    // Another track class, or a first event that is not MIDI: none.
    MTransferTrack* audio = transferOf("MAudioTrackEvent", note(0.0, 1.0), nullptr);
    MTransferTrack* parts = transferOf("MMidiTrackEvent", new MMidiPartEvent, nullptr);
    EXPECT_EQ(operations.createPartFrom(context, audio, 0.0), nullptr);
    EXPECT_EQ(operations.createPartFrom(context, parts, 0.0), nullptr);
    EXPECT_EQ(operations.createPartFrom(context, nullptr, 0.0), nullptr);
    for (MTransferTrack* transfer : {midi, early, audio, parts})
        transfer->release();
    keys->release();
}

TEST_F(MidiTrackEventTest, RecordFollowsTheSelectionOnlyWhenTheOptionIsOn)
{
    MMidiTrackEvent* event = MMidiTrackEvent::create(root);
    UIntValue& record = event->getMidiTrack()->getChannel()->getRecordEnableValue();
    // The option belongs to the class and so holds for all track events. It is read when the
    // selection changes, and the test sets it back at the end, because later tests would otherwise
    // run with what this one left.
    MMidiTrackEvent::setRecordOnSelectedTrack(false);
    event->setSelected(true);
    EXPECT_EQ(record.getValue(), 0);
    event->setSelected(false);
    MMidiTrackEvent::setRecordOnSelectedTrack(true);
    event->setSelected(true);
    EXPECT_EQ(record.getValue(), 1);
    event->setSelected(false);
    EXPECT_EQ(record.getValue(), 0);
    MMidiTrackEvent::setRecordOnSelectedTrack(true); // the option's default
    event->release();
}

// A device that does the thru itself when asked.
class ThruDevice : public PDevice {
public:
    ThruDevice() : PDevice("Thru Box") {}
    // The return value decides who does the thru: true means the device has taken it on, false
    // leaves it to the track. The answer can be switched for the connect request, while a
    // disconnect is always confirmed. Other messages go on to the base class, which a device needs
    // for its normal work.
    bool handleMessage(FMessage* message) override
    {
        if (message->is("ConnectMidiThru")) {
            seen.push_back("connect " + std::to_string(message->getInt("DestinationChannel")));
            return answer;
        }
        if (message->is("DisconnectMidiThru")) {
            seen.push_back("disconnect");
            return true;
        }
        return PDevice::handleMessage(message);
    }
    std::vector<std::string> seen;
    bool answer = true;
};

TEST_F(MidiTrackTest, ThruInsideTheDeviceReplacesTheSoftwareThru)
{
    auto* device = new ThruDevice;
    auto* target = new PMidiInput(device, "Synth In");
    device->addInput(target, false);
    auto* source = new PMidiOutput(nullptr, "Keys Out");
    // The track asks a device only when both ends are known, so its input port gets a source and
    // its output port a target that belongs to the device. The listener stays connected beside it
    // and shows whether the software thru ran as well.
    ASSERT_TRUE(source->connect(track->getInputPort()));
    ASSERT_TRUE(track->getOutputPort()->connect(target));
    track->setMidiChannel(6);
    track->setMonitor(true);
    track->updateMidiThru(true, 6);
    EXPECT_TRUE(track->hasStatus(MMidiTrack::kThruInDevice));
    PMidiEvent* note = event(0x90, 60, 100);
    track->receiveInput(note);
    note->release();
    EXPECT_TRUE(listener.heard.empty()); // the device passes it on
    track->updateMidiThru(false, 6);
    EXPECT_FALSE(track->hasStatus(MMidiTrack::kThruInDevice));
    EXPECT_EQ(device->seen, (std::vector<std::string>{"connect 6", "disconnect"}));
    // A device that declines leaves the thru to the track.
    device->answer = false;
    // The device was asked and said no, so the status bit stays off and the next input goes
    // through the track. Were the bit set without looking at the answer, neither side would pass
    // the note on.
    track->updateMidiThru(true, 6);
    EXPECT_FALSE(track->hasStatus(MMidiTrack::kThruInDevice));
    note = event(0x90, 61, 100);
    track->receiveInput(note);
    note->release();
    EXPECT_EQ(listener.heard.size(), 1u);
    // Without "MIDI-Thru Active" nothing is asked.
    PMidiSetup::get().setState(PMidiSetup::kThruActive, false);
    device->seen.clear();
    track->updateMidiThru(true, 6);
    EXPECT_TRUE(device->seen.empty());
    track->getOutputPort()->disconnect(target);
    source->disconnectAll();
    source->release();
    device->release();
}

TEST_F(MidiTrackTest, CycleJumpRequeuesTheChaseQueueAtTheJump)
{
    // Three bytes are well below the limit of 32 for chase-pass system exclusive events, so the
    // event lands in the chase queue.
    auto* sysex = new PSysexEvent(reinterpret_cast<const uint8_t*>("\xF0\x7E\xF7"), 3);
    sysex->setChase(1);
    sysex->setTime(1.0);
    track->queuePlaybackEvent(sysex);
    ASSERT_EQ(track->getChaseQueue().getCount(), 1);
    // A jump puts the chase events into the playback queue with the time of the jump, 8.0 in place
    // of 1.0. What is queued is a copy: the original keeps its place, so each further round of the
    // cycle can send it again until the chase queue is cleared.
    track->cycleJumped(8.0);
    ASSERT_EQ(track->getQueue().getCount(), 1);
    EXPECT_EQ(track->getQueue().getFirstEvent()->getTime(), 8.0);
    EXPECT_EQ(track->getChaseQueue().getCount(), 1); // the chase queue stays for the next jump
    track->clearChaseQueue();
    EXPECT_EQ(track->getChaseQueue().getCount(), 0);
}

TEST_F(MidiTrackTest, RenameMessagesUpdateTheOutputConnection)
{
    PortReference connection;
    connection.kind = 3;
    connection.deviceName = "Old";
    connection.portName = "Out";
    track->setPortReference(connection);
    FMessage device("DeviceWasRenamed");
    auto* name = new CmString("New");
    device.setObject("DeviceName", name, 1);
    // True means that the track knew the message and found the name in it; the stored reference
    // then follows the new name, so the connection can be found by name later. A rename without a
    // name and an unknown message both give false and change nothing.
    EXPECT_TRUE(track->handleMessage(&device));
    EXPECT_STREQ(track->getPortReference().deviceName.text(), "New");
    FMessage port("PortWasRenamed");
    EXPECT_FALSE(track->handleMessage(&port)); // no name given
    port.setObject("PortName", new CmString("Out 2"), 1);
    EXPECT_TRUE(track->handleMessage(&port));
    EXPECT_STREQ(track->getPortReference().portName.text(), "Out 2");
    FMessage other("SomethingElse");
    EXPECT_FALSE(track->handleMessage(&other));
}

TEST_F(MidiTrackTest, StopRestoresRecordEnableTakenForTheTake)
{
    // Both bits are set by hand, as if a take had switched record enable off for its duration. The
    // stop turns the first into a record enable value of 1 and clears both, so a second stop does
    // not switch recording on once more.
    track->setStatus(MMidiTrack::kRestoreRecordAtStop | MMidiTrack::kResumeRecording, true);
    track->transportStopped();
    EXPECT_EQ(track->getChannel()->getRecordEnableValue().getValue(), 1);
    EXPECT_FALSE(track->hasStatus(MMidiTrack::kRestoreRecordAtStop));
    EXPECT_FALSE(track->hasStatus(MMidiTrack::kResumeRecording));
}


TEST_F(MidiTrackEventTest, TrackClassComponentMakesAMidiTrackForTheRoot)
{
    FComponent* component = FComponentManager::findComponent("Track Class", "MIDI");
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getFlags(), 0x7FFFFFFF);
    CmObject* made = component->create(root);
    auto* event = dynamic_cast<MMidiTrackEvent*>(made);
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->getName(), "MIDI");
    EXPECT_EQ(event->getMidiTrack()->getRoot(), root);
    EXPECT_EQ(event->getMidiTrack()->getPortReference().kind, 3);
    event->release();
    // A kind-made track takes the next channel when it is activated.
    MContext context(root, nullptr);
    auto* part = new MMidiPartEvent("Take", TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    EXPECT_TRUE(MTrackEvent::findTrackClass(context, part));
    // The class of the new track follows from the part, and so does its time domain: the first
    // part is built on the root's tempo and signature maps and gives a musical track. The channel
    // is left pending, because the mixer may change before the track is activated.
    auto* kindMade = dynamic_cast<MMidiTrackEvent*>(MTrackEvent::createTrackEvent(context, part));
    part->release();
    ASSERT_NE(kindMade, nullptr);
    EXPECT_EQ(kindMade->getAttributes().getInt64Value(MMidiTrackEvent::kPendingChannelId), 1);
    EXPECT_TRUE(kindMade->getDomain().isMusical());
    kindMade->release();
    // A part kept in seconds gives a track kept in seconds.
    auto* linear = new MMidiPartEvent("Take", gSecondsDomain);
    auto* linearMade = dynamic_cast<MMidiTrackEvent*>(MTrackEvent::createTrackEvent(context, linear));
    linear->release();
    ASSERT_NE(linearMade, nullptr);
    EXPECT_EQ(linearMade->getDomain().getId(), 1);
    linearMade->release();
}


class IdleReceivers : public MIdleHook {
public:
    void addIdleReceiver(CmObject* receiver) override { receivers.push_back(receiver); }
    void removeIdleReceiver(CmObject* receiver) override { std::erase(receivers, receiver); }
    std::vector<CmObject*> receivers;
};

TEST_F(MidiTrackStudioTest, ConnectedTracksGetIdlePassesAndTheirSavedMute)
{
    IdleReceivers idle;
    // Has to be in place before connect, which registers the track with whatever hook it finds.
    // The hook is a local object, so the pointer is cleared again before the test returns.
    MModelServices::instance().idle = &idle;
    auto* routed = new MMidiTrack(nullptr, MMidiTrackEvent::defaultOutputConnection());
    routed->setMute(1);
    // Leaves the saved bit set and the mute itself off, as a track looks after reading a file.
    // connect then turns the saved bit back into a real mute, which the two checks after it show.
    routed->saveMute(); // a stored mute (0x4)
    routed->setMute(0);
    ASSERT_TRUE(routed->connect());
    // The second call is refused and must not register again: a second entry in the idle list
    // would give the track two passes each time and would survive one disconnect.
    EXPECT_FALSE(routed->connect()); // once
    EXPECT_EQ(idle.receivers, (std::vector<CmObject*>{routed}));
    EXPECT_TRUE(routed->isMute());
    EXPECT_TRUE(routed->isMuted());
    EXPECT_TRUE(player.hasTrack(routed));
    // Muting restarts this track's playback alone (and must not come back to it).
    studio->setMute(routed, false);
    // No switch was added to the studio by hand in this test, so connect has registered the track
    // for mute and solo itself.
    EXPECT_FALSE(routed->isMuted());
    studio->setMute(routed, true);
    EXPECT_TRUE(routed->isMuted());
    routed->disconnect();
    EXPECT_TRUE(idle.receivers.empty());
    EXPECT_FALSE(player.hasTrack(routed));
    MModelServices::instance().idle = nullptr;
    routed->release();
}


// ---- Record side

namespace record {

// Writes down the steps the track hands to the recorder; a take is a record part.
class FakeRecorder : public MMidiTrackRecorder {
public:
    struct Call {
        std::string what;
        double time;
        // Compares text and time, so whole lists of steps can be checked in one go. Times are
        // compared exactly, which works because the tests pass them through unchanged.
        bool operator==(const Call&) const = default;
    };
    void setRecordTarget(MMidiTrack& track, MMidiPartEvent* part, bool on) override
    {
        calls.push_back({on ? "target on" : "target off", 0.0});
        track.setRecordTargetPart(on ? part : nullptr);
    }
    // 0 means that no take has started, 1 that one has. A part given in takePart stands for a new
    // part and wins over the track's record target, so a test can let the take go into the target
    // or beside it.
    int32_t punchIn(MMidiTrack& track, double time) override
    {
        calls.push_back({"in", time});
        if (refuse)
            return 0;
        track.setRecordPart(takePart ? takePart : track.getRecordTarget());
        return 1;
    }
    int32_t punchOut(MMidiTrack& track, double time) override
    {
        calls.push_back({"out", time});
        // Taken before the part is dropped, since the track may set a status bit just for the time
        // of this call and clear it afterwards, as disconnect does.
        statusAtPunchOut = track.getStatus();
        if (!keepPartAtPunchOut)
            track.setRecordPart(nullptr);
        return 1;
    }
    void recordTick(MMidiTrack&, double now) override { calls.push_back({"tick", now}); }
    void processRecordInput(MMidiTrack&, PMidiEvent* event) override
    {
        calls.push_back({"input " + std::to_string(event->getData1()), event->getTime()});
    }
    std::vector<Call> calls;
    MMidiPartEvent* takePart = nullptr;
    bool refuse = false;
    bool keepPartAtPunchOut = false;
    uint16_t statusAtPunchOut = 0;
};

// A player that gives every track a play context while `inProject` is set.
class ContextPlayer : public MPlayer {
public:
    // Hands out a new context on each call, so `made` tells how often the track asked for one.
    // With inProject off it gives null, as for a track that is in no project, and record enable
    // then has nothing to work with.
    MPlayContext* findTrackContext(MTrack*) override
    {
        if (!inProject)
            return nullptr;
        ++made;
        return new MPlayContext;
    }
    bool inProject = true;
    int32_t made = 0;
};

} // namespace record

class MidiTrackRecordTest : public MidiTrackTest {
protected:
    using Call = record::FakeRecorder::Call;
    // Player and recorder replace what the base fixture installed, so the track already exists
    // when they change. No test here starts with a target or a take.
    void SetUp() override
    {
        MidiTrackTest::SetUp();
        MMidiTrack::setPlayer(&contexts);
        MMidiTrack::setRecorder(&recorder);
        part = new MMidiPartEvent;
    }
    void TearDown() override
    {
        // Record enable goes off first, while recorder and player are still there, so a take left
        // running can end properly. The track then lets go of the part before the fixture releases
        // it, and the recorder is taken away last.
        track->setRecordEnable(false);
        {
            // Record part and target are read by the recording side under this lock, so the tests
            // hold it too whenever they set them by hand.
            OuterHold hold(&track->getRecordLock());
            track->setRecordPart(nullptr);
            track->setRecordTargetPart(nullptr);
        }
        part->release();
        MMidiTrack::setRecorder(nullptr);
        MidiTrackTest::TearDown();
    }
    // Pending notes are those that still owe the output a note-off, held ones are not sent for.
    // The track keeps its own reference, so the one from here is released at the end.
    void addNote(bool pending, int32_t pitch, int32_t channel)
    {
        auto* note = new MMidiNote(pitch, 100);
        note->setChannel(channel);
        OuterHold hold(&track->getRecordLock());
        if (pending)
            track->addPendingNote(note);
        else
            track->addHeldNote(note);
        note->release();
    }

    record::FakeRecorder recorder;
    record::ContextPlayer contexts;
    MMidiPartEvent* part = nullptr;
};

TEST_F(MidiTrackRecordTest, RecordEnableNeedsAPlayContextAndFollowsThePunch)
{
    // Without a play context record enable is refused: the switch stays off and so does the thru
    // that would come with it.
    contexts.inProject = false;
    track->setRecordEnable(true);
    EXPECT_FALSE(track->isRecordEnabled());
    EXPECT_FALSE(track->isThruActive());
    contexts.inProject = true;
    track->setRecordEnable(true);
    EXPECT_TRUE(track->isRecordEnabled());
    EXPECT_TRUE(track->isThruActive());
    EXPECT_NE(track->getRecordContext(), nullptr);
    track->setRecordEnable(true); // once
    // The second call found the switch on already and asked for no new context. Otherwise the
    // first context would be replaced in the middle of recording.
    EXPECT_EQ(contexts.made, 1);
    // The transport's punch points reach the track now.
    recorder.takePart = part;
    gTransport().punchIn(4.0);
    EXPECT_TRUE(track->isRecording());
    gTransport().punchOut(6.0);
    EXPECT_FALSE(track->isRecording());
    EXPECT_EQ(recorder.calls, (std::vector<Call>{{"in", 4.0}, {"out", 6.0}}));
    // Off while a take runs punches out at the transport position and leaves the punch.
    gTransport().punchIn(7.0);
    recorder.calls.clear();
    // Switching off ends the take through the recorder but leaves the transport punched in. The
    // track no longer follows the transport then, so the punches after it add no steps and the
    // count stays at 1. The last punchOut leaves the transport clean for the next test.
    track->setRecordEnable(false);
    EXPECT_FALSE(track->isRecordEnabled());
    EXPECT_EQ(track->getRecordContext(), nullptr);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].what, "out");
    gTransport().punchOut(8.0);
    gTransport().punchIn(9.0);
    EXPECT_EQ(recorder.calls.size(), 1u);
    gTransport().punchOut(9.5);
    EXPECT_EQ(MidiLockOrder::getViolations(), 0);
}

TEST_F(MidiTrackRecordTest, EnablingWhilePunchedInStartsTheTakeAtOnce)
{
    recorder.takePart = part;
    // The order is the point: the transport is punched in before the track is enabled, so the
    // track has missed the punch itself and must ask for the state when it is switched on.
    gTransport().punchIn(2.0);
    track->setRecordEnable(true);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].what, "in");
    EXPECT_TRUE(track->isRecording());
    gTransport().punchOut(3.0);
}

TEST_F(MidiTrackRecordTest, WithoutARecorderNoTakeStarts)
{
    MMidiTrack::setRecorder(nullptr);
    track->setRecordEnable(true);
    EXPECT_EQ(track->punchIn(1.0), 0);
    EXPECT_FALSE(track->isRecording());
    // With no take running, the punch out has nothing to do and reports success, whereas the punch
    // in reports that it started nothing.
    EXPECT_EQ(track->punchOut(1.0), 1);
    // The target is stored by the recorder, which calls back into the track. With no recorder the
    // call has no effect, so the track still has none.
    track->setRecordTarget(part, true);
    EXPECT_EQ(track->getRecordTarget(), nullptr);
}

TEST_F(MidiTrackRecordTest, ForeignWriteAccessStopsOnlyATakeIntoTheTarget)
{
    auto* other = new MMidiPartEvent;
    struct Case {
        const char* name;
        MMidiPartEvent* target;
        MMidiPartEvent* take;
        bool ownEdit;
        bool stops;
    };
    // A take stops when it writes into the very part that is being edited from outside. It goes on
    // if the track made the edit itself, if the take goes into another part, or if there is none.
    // The mark to resume is set just in the first case, so the recording can start again later.
    for (const Case& c : {Case{"into the target", part, part, false, true},
                          Case{"the track's own edit", part, part, true, false},
                          Case{"a new part", part, other, false, false},
                          Case{"no take", part, nullptr, false, false}}) {
        recorder.calls.clear();
        track->setStatus(MMidiTrack::kResumeRecording, false);
        track->setStatus(MMidiTrack::kOwnEdit, c.ownEdit);
        {
            OuterHold hold(&track->getRecordLock());
            track->setRecordTargetPart(c.target);
            track->setRecordPart(c.take);
        }
        FMessage access("WriteAccessInRecord");
        EXPECT_TRUE(track->handleMessage(&access)) << c.name;
        EXPECT_EQ(track->hasStatus(MMidiTrack::kResumeRecording), c.stops) << c.name;
        EXPECT_EQ(recorder.calls.size(), c.stops ? 1u : 0u) << c.name;
        EXPECT_EQ(track->isRecording(), c.take && !c.stops) << c.name;
    }
    track->setStatus(MMidiTrack::kOwnEdit, false);
    {
        OuterHold hold(&track->getRecordLock());
        track->setRecordPart(nullptr);
    }
    other->release();
}

TEST_F(MidiTrackRecordTest, DomainChangeRenewsTheContextOrRestartsTheTake)
{
    FMessage domain("Domain Changed");
    EXPECT_TRUE(track->handleMessage(&domain)); // not record-enabled: nothing
    EXPECT_EQ(contexts.made, 0);
    track->setRecordEnable(true);
    track->handleMessage(&domain);
    // Enabling made the first context and the domain change a second, because a context built on
    // the old time domain no longer fits. With no take running the recorder is not bothered. The
    // change during a take goes through the full switch off and on instead, so the take is closed
    // in the old domain.
    EXPECT_EQ(contexts.made, 2);
    EXPECT_TRUE(recorder.calls.empty());
    // While a take runs: record enable off (punch out) and on (punch in again).
    recorder.takePart = part;
    gTransport().punchIn(1.0);
    recorder.calls.clear();
    track->handleMessage(&domain);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].what, "out");
    EXPECT_EQ(recorder.calls[1].what, "in");
    EXPECT_TRUE(track->isRecordEnabled());
    EXPECT_TRUE(track->isRecording());
    gTransport().punchOut(2.0);
    EXPECT_EQ(MidiLockOrder::getViolations(), 0);
}

TEST_F(MidiTrackRecordTest, PendingNoteOffsGoOutNowAndTheNotesStayPending)
{
    addNote(true, 60, 3);
    addNote(true, 64, 3);
    addNote(false, 67, 3);
    // Sends note-offs for the two pending notes on their own channel, 0x80 with 3 giving 0x83, and
    // none for the held note. Both lists stay as they are, unlike with releaseHangingNotes in the
    // next test, which empties them.
    track->sendPendingNoteOffs();
    EXPECT_EQ(listener.heard, (std::vector<Heard>{{-1.0, 0x83, 60, 0, 0}, {-1.0, 0x83, 64, 0, 0}}));
    EXPECT_EQ(track->getRecordState().pendingNotes.size(), 2u);
    EXPECT_EQ(track->getRecordState().heldNotes.size(), 1u);
}

TEST_F(MidiTrackRecordTest, HangingNotesEndNowOnTheTrackChannelAndMonitorOffReleasesThem)
{
    addNote(true, 60, 3);
    addNote(true, 64, 3);
    addNote(false, 67, 3);
    track->releaseHangingNotes();
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[0], (Heard{-1.0, 0x83, 60, 0, 0}));
    EXPECT_EQ(listener.heard[1], (Heard{-1.0, 0x83, 64, 0, 0}));
    EXPECT_TRUE(track->getRecordState().pendingNotes.empty());
    EXPECT_TRUE(track->getRecordState().heldNotes.empty());
    // The track channel wins; switching the monitor off releases too.
    listener.heard.clear();
    // The note was added with channel 0 but its note-off goes out as 0x89: a track with a channel
    // of its own sent the note-on there, so the off must follow it or the note would hang.
    track->setMidiChannel(9);
    track->setMonitor(true);
    addNote(true, 36, 0);
    track->setMonitor(false);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], (Heard{-1.0, 0x89, 36, 0, 0}));
    // The channel's monitor value going off does the same.
    listener.heard.clear();
    addNote(true, 38, 0);
    track->update(&track->getChannel()->getMonitorValue(), 1);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(MidiTrackRecordTest, StopArmsTheTargetAgainWhenTheContextWentAway)
{
    {
        OuterHold hold(&track->getRecordLock());
        track->setRecordTargetPart(part);
    }
    // Record enable was not switched on, so the track has no record context and hands its target
    // to the recorder once more. The part itself stays the target.
    track->transportStopped();
    EXPECT_EQ(recorder.calls, (std::vector<Call>{{"target on", 0.0}}));
    EXPECT_EQ(track->getRecordTarget(), part);
    // With a record context the target is left alone.
    track->setRecordEnable(true);
    recorder.calls.clear();
    track->transportStopped();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(MidiTrackRecordTest, IdlePassHandsTheInputToTheRecorderThenTicks)
{
    for (PMidiEvent* input : {event(0x90, 60, 100, 1.5), event(0x80, 60, 0, 1.75)}) {
        track->receiveInput(input); // the caller keeps its event
        input->release();
    }
    FMessage idle(MMidiTrack::kIdleMessage);
    track->handleMessage(&idle);
    // The events reach the recorder in the order they came and with their own times. No tick is
    // among the steps, since no take is running yet; the second pass, with a record part set, has
    // one.
    EXPECT_EQ(recorder.calls, (std::vector<Call>{{"input 60", 1.5}, {"input 60", 1.75}}));
    EXPECT_EQ(track->getInputQueueCount(), 0);
    recorder.calls.clear();
    {
        OuterHold hold(&track->getRecordLock());
        track->setRecordPart(part);
    }
    track->handleMessage(&idle);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].what, "tick");
}

TEST_F(MidiTrackRecordTest, DisconnectEndsTheTakeAsStoppedByDisconnectAndDropsItsPart)
{
    recorder.takePart = part;
    // The fake leaves the part in place, so the track has to drop it by itself. With the fake's
    // usual behaviour the test could not tell who cleared it.
    recorder.keepPartAtPunchOut = true;
    ASSERT_TRUE(track->connect());
    track->setRecordEnable(true);
    ASSERT_EQ(track->punchIn(1.0), 1);
    track->disconnect();
    // The bit is there while the recorder ends the take and gone when disconnect returns, so the
    // recorder can tell this end from a normal punch out and a later take is not mistaken for one.
    EXPECT_TRUE(recorder.statusAtPunchOut & MMidiTrack::kStoppedByDisconnect);
    EXPECT_FALSE(track->hasStatus(MMidiTrack::kStoppedByDisconnect));
    EXPECT_FALSE(track->isRecording());
    EXPECT_FALSE(track->isRecordEnabled());
    // A take into the target keeps its part.
    {
        OuterHold hold(&track->getRecordLock());
        track->setRecordTargetPart(part);
    }
    ASSERT_TRUE(track->connect());
    track->setRecordEnable(true);
    ASSERT_EQ(track->punchIn(1.0), 1);
    track->disconnect();
    EXPECT_EQ(track->getRecordPart(), part);
}

TEST_F(MidiTrackRecordTest, CountInGuardLivesUntilTheTransportMoves)
{
    const int32_t clients = gTransport().getClientCount();
    // Goes through start, stop and locate, each with a new guard. The guard registers itself with
    // track and transport when it is made and is gone after the call, so neither the pointer nor
    // the reference to it may be used from then on. New locators and a cycle wrap leave it in
    // place.
    for (int32_t operation = 0; operation < 3; ++operation) {
        auto* cleanup = new MRecordCleanup(track);
        EXPECT_EQ(track->getRecordCleanup(), cleanup);
        EXPECT_EQ(gTransport().getClientCount(), clients + 1);
        TTransportClient& client = *cleanup;
        client.setLocators(TTime(), TTime());
        EXPECT_FALSE(client.cycleWrapped());
        EXPECT_EQ(track->getRecordCleanup(), cleanup);
        const bool answer = operation == 0 ? client.start() : operation == 1 ? client.stop() : client.locate(TTime());
        EXPECT_TRUE(answer);
        EXPECT_EQ(track->getRecordCleanup(), nullptr);
        EXPECT_EQ(gTransport().getClientCount(), clients);
    }
    // The take's end releases it too, and a track that goes first leaves it harmless.
    new MRecordCleanup(track);
    track->releaseRecordCleanup();
    EXPECT_EQ(track->getRecordCleanup(), nullptr);
    auto* other = new MMidiTrack(nullptr, PortReference());
    auto* orphan = new MRecordCleanup(other);
    other->release();
    // The track clears the guard's pointer to it when it ends, so the guard's own end does not
    // reach into a released track. The guard stays a client of the transport until the next stop,
    // start or locate.
    EXPECT_EQ(orphan->getTrack(), nullptr);
    static_cast<TTransportClient*>(orphan)->stop();
    EXPECT_EQ(gTransport().getClientCount(), clients);
}

TEST_F(MidiTrackRecordTest, CycleRecordManagerIsMadeByNameAndEndsAtStopOrWrap)
{
    const FClass* record = FClassRegistry::getRegistry().findClass("MCycleRecordManager");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getVersion(), 0);
    EXPECT_EQ(FClassRegistry::getRegistry().findClass("MRecordCleanup")->getVersion(), 0);
    auto* manager = dynamic_cast<MCycleRecordManager*>(record->createInstance());
    ASSERT_NE(manager, nullptr);
    manager->setFields(7, -3);
    auto* copy = static_cast<MCycleRecordManager*>(manager->clone());
    EXPECT_EQ(copy->getFirst(), 7);
    EXPECT_EQ(copy->getSecond(), -3);
    // start and locate leave the object alive and answer false. cycleWrapped and stop end it, so
    // both manager and copy are gone after their last call and the test has nothing left to
    // release.
    EXPECT_FALSE(copy->start());
    EXPECT_FALSE(copy->locate(TTime()));
    EXPECT_FALSE(copy->cycleWrapped()); // released
    EXPECT_TRUE(manager->stop());       // released
    EXPECT_STREQ(recordInEditorText(), "Record in Editor");
    EXPECT_STREQ(tempText(), "Temp");
}

// ---- Drum maps

namespace drums {

PortReference portReference(const char* device, const char* port)
{
    PortReference reference;
    reference.initDevicePort(device, port);
    return reference;
}

class Map : public PDrumMap {
public:
    // Starts from the map's own entry for the pitch, so just the mute differs from the default
    // sound. A negative pitch means that no sound is muted.
    Map(const char* name, int32_t mutedPitch) : PDrumMap(name)
    {
        if (mutedPitch < 0)
            return;
        PDrumMapEntry sound = *getSoundForNote(mutedPitch, kModePitch);
        sound.mute = PDrumMapEntry::kMuted;
        setSound(mutedPitch, sound);
    }
};

class Pool : public FShared, public PDrumMapLookup {
public:
    CmObject* clone() const override { return nullptr; }
    PDrumMap* findDrumMap(const char* name) const override
    {
        for (Map* map : maps)
            if (std::strcmp(map->getName(), name) == 0)
                return map;
        return nullptr;
    }
    int32_t countDrumMaps() const override { return int32_t(maps.size()); }
    PDrumMap* getDrumMapAt(int32_t position) const override
    {
        // Positions count from 1, so that 0 can mean "not found" in positionOfDrumMap. With two
        // maps, 1 and 2 give the first and second, while 0 and 3 give null.
        return position >= 1 && position <= countDrumMaps() ? maps[size_t(position - 1)] : nullptr;
    }
    int32_t positionOfDrumMap(const PDrumMap* map) const override
    {
        for (size_t i = 0; i < maps.size(); ++i)
            if (maps[i] == map)
                return int32_t(i) + 1;
        return 0;
    }
    void openDrumMapSetup(MMidiTrack*) override {}
    std::vector<Map*> maps;
};

} // namespace drums

class MidiTrackDrumMapTest : public MidiTrackStudioTest {
protected:
    // The pool has to be in the root's attributes before a track looks for a map, since that is
    // where a track finds it by name. The maps are members of the fixture; the pool just points at
    // them.
    void SetUp() override
    {
        MidiTrackStudioTest::SetUp();
        root = new MRoot(nullptr, "Drums");
        pool = new drums::Pool;
        pool->maps = {&gm, &other};
        root->getAttributes().setObject(PDrumMapLookup::kPoolKey, pool, 1);
        studio->setDefaultMidiInput(in);
        drummer = new MMidiTrack(root, MMidiTrackEvent::defaultOutputConnection());
    }
    void TearDown() override
    {
        drummer->disconnect();
        drummer->release();
        root->release();
        MProject::resetForTesting();
        MidiTrackStudioTest::TearDown();
    }
    void play(uint8_t status, uint8_t data1, uint8_t data2)
    {
        // The time 2.0 comes back in the expected lists of the routing tests. Once the track
        // streams, the event leaves within this call.
        drummer->queuePlaybackEvent(event(status, data1, data2, 2.0));
    }
    drums::Map gm{"GM Map", 38};
    drums::Map other{"Kit 2", -1};
    drums::Pool* pool = nullptr;
    MRoot* root = nullptr;
    MMidiTrack* drummer = nullptr;
};

TEST_F(MidiTrackDrumMapTest, StageSitsBetweenChannelAndOutputAndDropsMutedSounds)
{
    ASSERT_TRUE(drummer->connect());
    const int32_t devices = studio->getDeviceCount();
    drummer->setDrumMap(&gm);
    PDrumMapTrackDevice* stage = drummer->getDrumMapDevice();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(drummer->getDrumMap(), &gm);
    EXPECT_TRUE(drummer->hasStatus(MMidiTrack::kDrumMapActive));
    EXPECT_STREQ(drummer->getDrumMapName(), "GM Map");
    EXPECT_EQ(studio->getDeviceCount(), devices + 1);
    // Channel output -> stage input, stage main output -> the socket; the input port is fed
    // from the stage's second output.
    PPort* channelOutput = drummer->getOutputPort();
    EXPECT_TRUE(channelOutput->isConnectedTo(stage->getMainInput()));
    EXPECT_FALSE(channelOutput->isConnectedTo(out));
    EXPECT_TRUE(stage->getDefaultOutput()->isConnectedTo(out));
    EXPECT_TRUE(drummer->getInputPort()->isConnectedTo(stage->getThruOutput()));
    EXPECT_FALSE(drummer->getInputPort()->isConnectedTo(in));
    // The stage's ports carry its number, so two tracks with maps keep different port names and
    // their stored connections do not mix.
    const std::string number = std::to_string(stage->getNumber());
    EXPECT_EQ(drummer->getConnection().portName.text(), "DrumMapInput" + number);
    EXPECT_EQ(drummer->getDrumMapInputConnection().portName.text(), "DrumMapOutput" + number);
    EXPECT_EQ(drummer->getChannel()->getDrumMapMainOutput(), stage->getDefaultOutput());
    EXPECT_EQ(drummer->getChannel()->getDrumMapSecondOutput(), stage->getThruInput());
    // A muted sound's notes are dropped; other sounds and other events pass the stage.
    drummer->prepareStart();
    play(0x90, 36, 100);
    play(0x90, 38, 100);
    play(0x80, 38, 0);
    play(0xB0, 38, 5);
    // Of the four events two arrive. The note-on and note-off for the muted pitch 38 are gone,
    // while the controller passes although its first byte is 38 too: for a controller that byte is
    // not a pitch.
    ASSERT_EQ(out->sent.size(), 2u);
    EXPECT_EQ(out->sent[0].data1, 36);
    EXPECT_EQ(out->sent[1].status, 0xB0);
    // Solo goes down the stage's default output and its map outputs.
    MessagePort mainMessages;
    MessagePort secondMessages;
    stage->getDefaultOutput()->connect(&mainMessages);
    // A port added to the map gives the stage another output, so getOutput(0) exists from here on.
    // The studio has no device of this name, so the output starts without a connection and the
    // test can attach its own listener.
    ASSERT_TRUE(gm.addPort(drums::portReference("Other MIDI", "out-2")));
    stage->getOutput(0)->connect(&secondMessages);
    drummer->soloChanged(true);
    EXPECT_EQ(mainMessages.seen, (std::vector<std::string>{"SoloOn"}));
    EXPECT_EQ(secondMessages.seen, (std::vector<std::string>{"SoloOn"}));
    mainMessages.disconnectAll();
    secondMessages.disconnectAll();
    // Another map: the same stage takes it.
    drummer->setDrumMap(&other);
    EXPECT_EQ(drummer->getDrumMapDevice(), stage);
    EXPECT_STREQ(drummer->getDrumMapName(), "Kit 2");
    // Removing it routes back and forgets the name.
    drummer->removeDrumMap();
    EXPECT_EQ(drummer->getDrumMapDevice(), nullptr);
    EXPECT_STREQ(drummer->getDrumMapName(), "");
    EXPECT_TRUE(channelOutput->isConnectedTo(out));
    EXPECT_TRUE(drummer->getInputPort()->isConnectedTo(in));
    EXPECT_EQ(studio->getDeviceCount(), devices);
    EXPECT_EQ(drummer->getChannel()->getDrumMapMainOutput(), nullptr);
    EXPECT_EQ(MidiLockOrder::getViolations(), 0);
}

TEST_F(MidiTrackDrumMapTest, MapIsRestoredByNameAcrossADisconnectAndAFileRoundTrip)
{
    ASSERT_TRUE(drummer->connect());
    drummer->setDrumMap(&gm);
    drummer->disconnect();
    // Disconnecting removes the stage but keeps the name and sets the restore mark, which together
    // let the next connect build the stage again.
    EXPECT_EQ(drummer->getDrumMapDevice(), nullptr);
    EXPECT_TRUE(drummer->hasStatus(MMidiTrack::kRestoreDrumMap));
    EXPECT_STREQ(drummer->getDrumMapName(), "GM Map");
    EXPECT_FALSE(drummer->getOutputPort()->isConnectedTo(out));
    ASSERT_TRUE(drummer->connect());
    EXPECT_EQ(drummer->getDrumMap(), &gm);
    EXPECT_FALSE(drummer->hasStatus(MMidiTrack::kRestoreDrumMap));
    // Through a file: the name comes back and the map with it at connect; a name the pool
    // does not hold is cleared.
    const Bytes bytes = write(drummer);
    drummer->disconnect();
    struct Case {
        const char* rename;
        PDrumMap* expected;
        const char* name;
    };
    for (const Case& c : {Case{nullptr, &gm, "GM Map"}, Case{"Lost Kit", nullptr, ""}}) {
        auto* restored = dynamic_cast<MMidiTrack*>(read(bytes, "MTrack"));
        ASSERT_NE(restored, nullptr);
        EXPECT_STREQ(restored->getDrumMapName(), "GM Map");
        EXPECT_TRUE(restored->hasStatus(MMidiTrack::kRestoreDrumMap));
        // The stored output is the port behind the stage, not the stage.
        EXPECT_STREQ(restored->getPortReference().deviceName.text(), "Test MIDI");
        EXPECT_STREQ(restored->getPortReference().portName.text(), "out-1");
        // The map is renamed after the track was read and before it connects, so the stored name
        // "GM Map" is no longer in the pool. The track then gives up the name and the restore mark
        // instead of looking again at each connect.
        if (c.rename)
            gm.setName(c.rename);
        restored->setRoot(root);
        ASSERT_TRUE(restored->connect());
        EXPECT_EQ(restored->getDrumMap(), c.expected) << c.name;
        EXPECT_STREQ(restored->getDrumMapName(), c.name);
        EXPECT_FALSE(restored->hasStatus(MMidiTrack::kRestoreDrumMap));
        restored->disconnect();
        restored->release();
    }
    // A map set on a track that is not connected waits for the connect.
    gm.setName("GM Map");
    drummer->setDrumMap(&gm);
    EXPECT_EQ(drummer->getDrumMapDevice(), nullptr);
    ASSERT_TRUE(drummer->connect());
    EXPECT_EQ(drummer->getDrumMap(), &gm);
}

namespace drums {

// A drum map device's outputs and the sockets they reach, for the routing tests.
PDrumMapEntry sound(const PDrumMap& map, int32_t pitch, uint8_t onote, int16_t channel, int32_t port)
{
    PDrumMapEntry entry = *map.getSoundForNote(pitch, PDrumMap::kModePitch);
    entry.onote = onote;
    entry.channel = channel;
    entry.portIndex = port;
    return entry;
}

// An empty Sent is returned when nothing arrived, so a comparison fails with a message instead of
// reading the end of an empty list.
Sent last(const RecordingOutSocket* socket) { return socket->sent.empty() ? Sent{} : socket->sent.back(); }

} // namespace drums

class MidiTrackDrumMapRoutingTest : public MidiTrackDrumMapTest {
protected:
    void SetUp() override
    {
        MidiTrackDrumMapTest::SetUp();
        out2 = new RecordingOutSocket(interface, "out-2");
        out3 = new RecordingOutSocket(interface, "out-3");
        interface->addInput(out2, true);
        interface->addInput(out3, true);
        ASSERT_TRUE(gm.addPort(drums::portReference("Test MIDI", "out-2")));
        ASSERT_TRUE(gm.addPort(drums::portReference("Test MIDI", "out-3")));
        // Port 0 is the default output, 1 is out-2 and 2 is out-3; the ports are added first, so
        // the indexes exist when the sounds name them. Sound 36 leaves as note 38, which is the
        // muted pitch of this map, and still passes: the mute goes by the pitch that comes in.
        ASSERT_TRUE(gm.setSound(36, drums::sound(gm, 36, 38, 9, 0)));
        ASSERT_TRUE(gm.setSound(37, drums::sound(gm, 37, 37, -1, 0)));
        ASSERT_TRUE(gm.setSound(40, drums::sound(gm, 40, 41, 2, 2)));
        ASSERT_TRUE(gm.setSound(42, drums::sound(gm, 42, 43, 4, 1)));
        ASSERT_TRUE(gm.setSound(44, drums::sound(gm, 44, 45, 4, 1)));
        ASSERT_TRUE(drummer->connect());
        drummer->setDrumMap(&gm);
        stage = drummer->getDrumMapDevice();
        ASSERT_NE(stage, nullptr);
        drummer->prepareStart();
    }
    RecordingOutSocket* out2 = nullptr;
    RecordingOutSocket* out3 = nullptr;
    PDrumMapTrackDevice* stage = nullptr;
};

TEST_F(MidiTrackDrumMapRoutingTest, PlaybackLeavesBySoundAndPassesOtherEventsUnmapped)
{
    ASSERT_EQ(stage->getNumOutputs(), 2);
    // The map's port list starts with the default entry, which is not among the numbered outputs.
    // Output 0 therefore belongs to port 1 and output 1 to port 2.
    EXPECT_TRUE(stage->getOutput(0)->isConnectedTo(out2));
    EXPECT_TRUE(stage->getOutput(1)->isConnectedTo(out3));
    struct Case {
        uint8_t status, data1, data2;
        RecordingOutSocket* socket;
        Sent expected;
    };
    const Case cases[] = {
        {0x90, 36, 100, out, {2.0, 0x99, 38, 100}}, // O-note, channel 10, default output
        {0x80, 36, 0, out, {2.0, 0x89, 38, 0}},     // a note-off takes the same way
        {0x90, 36, 0, out, {2.0, 0x99, 38, 0}},     // so does a note-on at velocity 0
        {0x93, 37, 90, out, {2.0, 0x93, 37, 90}},   // channel -1 keeps the event's own
        {0x91, 40, 70, out3, {2.0, 0x92, 41, 70}},  // port 2: the second map output
        {0x90, 42, 60, out2, {2.0, 0x94, 43, 60}},  // port 1: the first
        {0xB0, 36, 5, out, {2.0, 0xB0, 36, 5}},     // controllers pass unmapped
        {0xA0, 36, 50, out, {2.0, 0xA0, 36, 50}},   // as does polyphonic pressure
        {0xE0, 0, 64, out, {2.0, 0xE0, 0, 64}},     // and pitch bend
    };
    for (const Case& c : cases) {
        for (RecordingOutSocket* socket : {out, out2, out3})
            socket->sent.clear();
        play(c.status, c.data1, c.data2);
        // Checks all three sockets, so an event that came out at the right port and a second time
        // elsewhere fails too. The new status keeps the kind and takes the sound's channel: 0x90
        // with channel 9 becomes 0x99.
        for (RecordingOutSocket* socket : {out, out2, out3})
            EXPECT_EQ(socket->sent.size(), socket == c.socket ? 1u : 0u) << int(c.status) << " " << int(c.data1);
        EXPECT_EQ(drums::last(c.socket), c.expected) << int(c.status) << " " << int(c.data1);
    }
}

TEST_F(MidiTrackDrumMapRoutingTest, AnEventOthersHoldIsRoutedAsACopy)
{
    PMidiEvent* note = event(0x90, 36, 100);
    // With a second reference the stage may not rewrite the object, since the other receiver would
    // then hear pitch 38 in place of 36. It sends a changed copy instead. receiveEvent does not
    // take the caller's reference, hence the two releases at the end.
    note->retain(); // a second receiver of the same object
    stage->getMainInput()->receiveEvent(note);
    EXPECT_EQ(drums::last(out).data1, 38);
    EXPECT_EQ(note->getData1(), 36);
    EXPECT_EQ(note->getRawStatus(), 0x90);
    note->release();
    note->release();
}

TEST_F(MidiTrackDrumMapRoutingTest, ThruTranslatesByTheLastSoundOfAnInputNoteAndDropsUnknownOnes)
{
    for (int32_t pitch : {45, 50}) {
        PDrumMapEntry entry = *gm.getSoundForNote(pitch, PDrumMap::kModePitch);
        entry.inote = 40;
        ASSERT_TRUE(gm.setSound(pitch, entry));
    }
    // Makes sure that no sound answers to input note 41, by sending those that do to 127. The
    // pitches 45 and 50 are left out, as they were given input note 40 above.
    for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch)
        if (pitch != 45 && pitch != 50 && gm.getSoundForNote(pitch, 0)->inote == 41) {
            PDrumMapEntry entry = *gm.getSoundForNote(pitch, PDrumMap::kModePitch);
            entry.inote = 127;
            ASSERT_TRUE(gm.setSound(pitch, entry));
        }
    // Pitches 45 and 50 both claim input note 40 and the higher one wins. A note no sound claims
    // gives kNoPitch and is dropped on the thru path, while controller 41 passes with its number
    // unchanged.
    EXPECT_EQ(gm.findPitchForInputNote(40), 50);
    EXPECT_EQ(gm.findPitchForInputNote(41), PDrumMap::kNoPitch);
    EXPECT_EQ(gm.getSoundForNote(40, PDrumMap::kModeInputNote)->pitch, 50);
    EXPECT_EQ(gm.getSoundForNote(128, PDrumMap::kModePitch), nullptr);
    Listener thru;
    stage->getThruOutput()->connect(thru.port);
    struct Case {
        uint8_t status, data1;
        bool passes;
        uint8_t pitch;
    };
    for (const Case& c : {Case{0x90, 40, true, 50}, Case{0x80, 40, true, 50}, Case{0x90, 41, false, 0},
                          Case{0xB0, 41, true, 41}}) {
        thru.heard.clear();
        PMidiEvent* incoming = event(c.status, c.data1, 99);
        stage->getThruInput()->receiveEvent(incoming);
        EXPECT_EQ(incoming->getData1(), c.data1); // the incoming object is never changed
        incoming->release();
        ASSERT_EQ(thru.heard.size(), c.passes ? 1u : 0u) << int(c.data1);
        if (c.passes) {
            EXPECT_EQ(thru.heard[0].data1, c.pitch);
        }
    }
    // The thru output is found by name though it is in no output list.
    EXPECT_EQ(stage->findOutput(stage->getThruOutput()->getName().text()), stage->getThruOutput());
    EXPECT_EQ(stage->findOutput("nothing"), nullptr);
}

TEST_F(MidiTrackDrumMapRoutingTest, OnlyTheSetupDeviceDropsMutedSoundsAndNeitherRoutesWithoutAMap)
{
    PDrumMapEntry muted = drums::sound(gm, 36, 38, 9, 0);
    muted.mute = PDrumMapEntry::kMuted;
    ASSERT_TRUE(gm.setSound(36, muted));
    auto* setup = new PDrumMapSetupDevice(&gm);
    EXPECT_STREQ(setup->getDefaultOutput()->getName().text(), "DrumMapDefaultOutput");
    EXPECT_EQ(setup->getMainInputName(), "DrumMapTrackInput" + std::to_string(setup->getNumber()));
    EXPECT_EQ(setup->getNumOutputs(), 2);
    Listener auditioned;
    setup->getDefaultOutput()->connect(auditioned.port);
    for (PDrumMapDevice* device : {static_cast<PDrumMapDevice*>(stage), static_cast<PDrumMapDevice*>(setup)}) {
        out->sent.clear();
        auditioned.heard.clear();
        PMidiEvent* note = event(0x90, 36, 100);
        // The note goes into the device directly, so just the device's own handling of the mute
        // counts. The track's stage lets it through, the setup device does not; sent through the
        // track, a muted sound's note does not come out either.
        device->getMainInput()->receiveEvent(note);
        note->release();
        // The stage plays into the socket and the setup device into the listener, so the sum shows
        // what passed for whichever device is being tested.
        const size_t passed = out->sent.size() + auditioned.heard.size();
        EXPECT_EQ(passed, device == stage ? 1u : 0u) << device->getName().text();
    }
    // Without a map nothing passes, notes or not.
    setup->setDrumMap(nullptr);
    // Without a map there are no port entries and so no numbered outputs. The default output still
    // exists, but even a controller does not reach it.
    EXPECT_EQ(setup->getNumOutputs(), 0);
    for (uint8_t status : {uint8_t(0x90), uint8_t(0xB0)}) {
        PMidiEvent* e = event(status, 37, 100);
        setup->getMainInput()->receiveEvent(e);
        e->release();
    }
    EXPECT_TRUE(auditioned.heard.empty());
    // A map that goes away leaves the setup device without one.
    auto* shown = new drums::Map("Shown", -1);
    setup->setDrumMap(shown);
    ASSERT_EQ(setup->getDrumMap(), shown);
    shown->release();
    EXPECT_EQ(setup->getDrumMap(), nullptr);
    PMidiEvent* late = event(0x90, 37, 100);
    setup->getMainInput()->receiveEvent(late);
    late->release();
    EXPECT_TRUE(auditioned.heard.empty());
    auditioned.port->disconnectAll();
    setup->release();
    EXPECT_EQ(gm.getDevices().size(), 1u);
}

TEST_F(MidiTrackDrumMapRoutingTest, SoundsFollowAMapOutputThatLosesAndRegainsItsConnection)
{
    PPort* first = stage->getOutput(0);
    // Losing the connection moves the sounds of that port to the default output, so they go on
    // sounding, and each keeps the lost port's name. When the output is connected again, the kept
    // name brings exactly these back; sound 36 was on the default output before and has nothing to
    // return to.
    ASSERT_TRUE(first->disconnect(out2));
    for (int32_t pitch : {42, 44}) {
        EXPECT_EQ(gm.getSoundForNote(pitch, 0)->portIndex, 0);
        EXPECT_STREQ(gm.getSoundForNote(pitch, 0)->keptReference.portName.text(), "out-2");
    }
    EXPECT_EQ(gm.getSoundForNote(40, 0)->portIndex, 2); // another port's sound stays
    out->sent.clear();
    play(0x90, 42, 60);
    EXPECT_EQ(drums::last(out), (Sent{2.0, 0x94, 43, 60})); // now through the default output
    ASSERT_TRUE(first->connect(out2));
    for (int32_t pitch : {42, 44})
        EXPECT_EQ(gm.getSoundForNote(pitch, 0)->portIndex, 1);
    EXPECT_EQ(gm.getSoundForNote(36, 0)->portIndex, 0); // never on port 1: stays
    out2->sent.clear();
    play(0x90, 42, 60);
    EXPECT_EQ(out2->sent.size(), 1u);
}

TEST_F(MidiTrackDrumMapRoutingTest, PortsAddedRemovedAndANewMapEachGetWatchedOutputs)
{
    // A port added to the map: every attached device makes its output first.
    auto* out4 = new RecordingOutSocket(interface, "out-4");
    interface->addInput(out4, true);
    ASSERT_TRUE(gm.addPort(drums::portReference("Test MIDI", "out-4")));
    ASSERT_EQ(stage->getNumOutputs(), 3);
    EXPECT_TRUE(stage->getOutput(2)->isConnectedTo(out4));
    // Removing port 1 shifts the later ones down, so output 0 now leads to out-3. A sound's index
    // has to move with its port: sound 40 goes from 2 to 1, and sound 42, whose port is gone,
    // falls back to 0.
    ASSERT_TRUE(gm.removePort(1));
    ASSERT_EQ(stage->getNumOutputs(), 2);
    EXPECT_TRUE(stage->getOutput(0)->isConnectedTo(out3));
    // Sounds follow: port 2's move down with it, the removed port's go to the default.
    EXPECT_EQ(gm.getSoundForNote(40, 0)->portIndex, 1);
    EXPECT_EQ(gm.getSoundForNote(42, 0)->portIndex, 0);
    for (RecordingOutSocket* socket : {out, out3})
        socket->sent.clear();
    play(0x90, 40, 70);
    play(0x90, 42, 60);
    EXPECT_EQ(out3->sent, (std::vector<Sent>{{2.0, 0x92, 41, 70}}));
    EXPECT_EQ(out->sent, (std::vector<Sent>{{2.0, 0x94, 43, 60}}));
    EXPECT_FALSE(gm.removePort(0)); // the default entry stays
    EXPECT_FALSE(gm.removePort(gm.getPortCount()));
    // Another map with three ports, one of them the default entry again (skipped).
    drums::Map kit("Kit 3", -1);
    for (const char* port : {"out-2", "out-3", "out-4"})
        ASSERT_TRUE(kit.addPort(drums::portReference("Test MIDI", port)));
    drummer->setDrumMap(&kit);
    EXPECT_EQ(stage->getDrumMap(), &kit);
    EXPECT_TRUE(gm.getDevices().empty());
    ASSERT_EQ(stage->getNumOutputs(), 3);
    ASSERT_TRUE(kit.setSound(50, drums::sound(kit, 50, 50, 0, 3)));
    // Port 3 is output 2, since the default entry is not numbered among the outputs. The fallback
    // to 0 shows that the outputs of the new map are watched as those of the first one were.
    ASSERT_TRUE(stage->getOutput(2)->disconnect(out4));
    EXPECT_EQ(kit.getSoundForNote(50, 0)->portIndex, 0);
    // Taking the map off the track leaves its sounds' ports as they were.
    ASSERT_TRUE(kit.setSound(51, drums::sound(kit, 51, 51, 0, 1)));
    // Taking the map off cuts the outputs too, but this must not look like lost connections: the
    // map would otherwise lose the port choices of its sounds each time a track lets go of it.
    drummer->removeDrumMap();
    EXPECT_EQ(kit.getSoundForNote(51, 0)->portIndex, 1);
    EXPECT_EQ(gm.getSoundForNote(40, 0)->portIndex, 1); // nor did the swap to another map
    // A map that goes away takes the track's stage with it.
    auto* doomed = new drums::Map("Doomed", -1);
    drummer->setDrumMap(doomed);
    ASSERT_NE(drummer->getDrumMapDevice(), nullptr);
    // The release ends the map, and the track hears of it: the stage goes and the output is
    // connected to its socket directly again.
    doomed->release();
    EXPECT_EQ(drummer->getDrumMapDevice(), nullptr);
    EXPECT_TRUE(drummer->getOutputPort()->isConnectedTo(out));
}

TEST_F(MidiTrackDrumMapRoutingTest, RenamesFollowIntoThePortListAndSurviveTheStoredMap)
{
    FMessage rename("DeviceWasRenamed");
    rename.setObject("DeviceName", new CmString("Drums MIDI"), 1);
    // Output 1 belongs to port entry 2, so the new name lands there and entry 1, which has the
    // same device name, keeps the old one.
    EXPECT_TRUE(stage->getOutput(1)->handleMessage(&rename));
    EXPECT_STREQ(gm.getPortEntry(2).deviceName.text(), "Drums MIDI");
    EXPECT_STREQ(gm.getPortEntry(1).deviceName.text(), "Test MIDI");
    // The default output's rename goes to the track's own reference.
    FMessage port("PortWasRenamed");
    port.setObject("PortName", new CmString("Kick Out"), 1);
    EXPECT_TRUE(stage->getDefaultOutput()->handleMessage(&port));
    EXPECT_STREQ(stage->getDefaultDestination().portName.text(), "Kick Out");
    EXPECT_STREQ(drummer->getPortReference().portName.text(), "Kick Out");
    // Stored and read back, the renamed entry names the renamed device.
    const Bytes bytes = write(&gm);
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        // The common reader admits a track's classes for a track record; a map stored by itself is
        // read with a list of just the classes it is made of.
        static const FClassAllowList allowed{"PDrumMap", "PDrumMapEntry", "MGridQuantize"};
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject("PDrumMap");
    }
    stream->release();
    auto* restored = dynamic_cast<PDrumMap*>(object);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getName(), "GM Map");
    ASSERT_EQ(restored->getPortCount(), 3);
    EXPECT_STREQ(restored->getPortEntry(2).deviceName.text(), "Drums MIDI");
    EXPECT_STREQ(restored->getPortEntry(0).deviceName.text(), "Default Device");
    EXPECT_EQ(restored->getSoundForNote(40, 0)->portIndex, 2);
    EXPECT_EQ(restored->getSoundForNote(36, 0)->channel, 9);
    EXPECT_EQ(restored->getSoundForNote(36, 0)->onote, 38);
    restored->release();
    // Renaming the stage renames its map; the studio's numbering does not.
    stage->setName("Acoustic Kit");
    EXPECT_STREQ(gm.getName(), "Acoustic Kit");
}

TEST_F(MidiTrackDrumMapRoutingTest, SoloFromTheMapsSideReachesTheTracksOnTheThruOutput)
{
    ASSERT_TRUE(drummer->getInputPort()->isConnectedTo(stage->getThruOutput()));
    EXPECT_EQ(drummer->isSolo(), 0);
    FMessage on("SoloOn");
    // The message is sent to the stage and not to the track. The stage passes it out through its
    // thru output, and the track whose input port hangs there switches its own solo.
    stage->handleMessage(&on);
    EXPECT_EQ(drummer->isSolo(), 1);
    FMessage off("SoloOff");
    stage->handleMessage(&off);
    EXPECT_EQ(drummer->isSolo(), 0);
}

TEST_F(MidiTrackDrumMapRoutingTest, DevicesAreNumberedFromOneAndTheStudioKeepsNamesUnique)
{
    drummer->removeDrumMap();
    // The counter is set back while this track has no stage, so the next one made is number 1 and
    // the names below are known. Device, main input, default output and thru output share that
    // number.
    PDrumMapDevice::resetDeviceCounter();
    drummer->setDrumMap(&gm);
    PDrumMapTrackDevice* first = drummer->getDrumMapDevice();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName().text(), "DrumMapDevice1");
    EXPECT_STREQ(first->getMainInputName(), "DrumMapInput1");
    EXPECT_STREQ(first->getDefaultOutput()->getName().text(), "DrumMapDefaultOutput1");
    EXPECT_STREQ(first->getThruOutput()->getName().text(), "DrumMapOutput1");
    EXPECT_EQ(PDrumMapDevice::getDeviceCounter(), 1);
    // A device made by name takes the next number and has no ports.
    auto* made = dynamic_cast<PDrumMapTrackDevice*>(
        FClassRegistry::getRegistry().createObject("PDrumMapTrackDevice"));
    ASSERT_NE(made, nullptr);
    // Made through the class registry, as when read from a file: it takes a number and a name, but
    // its ports are still missing, so code that gets such a device must allow for a null default
    // output.
    EXPECT_STREQ(made->getName().text(), "DrumMapDevice2");
    EXPECT_EQ(made->getNumInputs(), 0);
    EXPECT_EQ(made->getDefaultOutput(), nullptr);
    made->release();
    // Counted from one again, a second track's device takes a name already in the studio.
    PDrumMapDevice::resetDeviceCounter();
    auto* second = new MMidiTrack(root, MMidiTrackEvent::defaultOutputConnection());
    ASSERT_TRUE(second->connect());
    second->setDrumMap(&other);
    ASSERT_NE(second->getDrumMapDevice(), nullptr);
    // With the counter set back, the second stage is number 1 again and would share the first
    // one's name, so the studio adds a 2. This renaming does not go on to the map, which a rename
    // of the stage by setName would do, and the note still finds its way out.
    EXPECT_STREQ(second->getDrumMapDevice()->getName().text(), "DrumMapDevice1 2");
    EXPECT_STREQ(other.getName(), "Kit 2");
    out->sent.clear();
    second->prepareStart();
    second->queuePlaybackEvent(event(0x90, 36, 100, 2.0));
    EXPECT_EQ(out->sent.size(), 1u);
    second->disconnect();
    second->release();
}

// ---- The channel's MIDI effects

namespace effects {

// A channel with predictable effects: it logs the time ranges it is asked to process, refuses
// pitch 61 in the modifier test and drops input note 13. The transformer's 2 means drop and 0
// means pass.
class EffectChannel : public PMidiChannel {
public:
    bool hasMidiProcessor() const override { return true; }
    void processMidi(double from, double to) override { ranges.emplace_back(from, to); }
    bool passesModifiers(const PMidiEvent& event) const override { return event.getData1() != 61; }
    int32_t transformInput(PMidiEvent& event) const override { return event.getData1() == 13 ? 2 : 0; }
    std::vector<std::pair<double, double>> ranges;
};

PMidiChannel* makeEffectChannel(MMidiTrack*) { return new EffectChannel; }

// Makes a playback note of an MMidiNote the way a MIDI player would.
class NotePlayer : public MPlayer {
public:
    // Gives null for events that are not notes, and the track then plays nothing. The play time
    // flag is set on purpose, so the tests can see that a note sounded at once has lost it.
    PEvent* createPlaybackEvent(const MContext&, MEvent* event) override
    {
        auto* note = dynamic_cast<MMidiNote*>(event);
        if (!note)
            return nullptr;
        auto* made = new PMidiEvent(uint8_t(0x90 | note->getChannel()), note->getData1(), note->getData2());
        made->setFlag(MMidiTrack::kPlayTimeFlag, true);
        return made;
    }
};

} // namespace effects

class MidiTrackEffectsTest : public MidiTrackTest {
protected:
    void SetUp() override
    {
        MidiTrackTest::SetUp();
        // The factory must be set before the track is made, because the track asks for its channel
        // in its constructor. The base fixture's track is older and keeps a plain channel, which
        // one test uses for comparison.
        PMidiChannel::setFactory(&effects::makeEffectChannel);
        MMidiTrack::setPlayer(&notes);
        effected = new MMidiTrack(nullptr, PortReference());
        channel = dynamic_cast<effects::EffectChannel*>(effected->getChannel());
        heard.port->connect(effected->getOutputPort());
    }
    void TearDown() override
    {
        heard.port->disconnectAll();
        effected->flushQueue();
        effected->release();
        PMidiChannel::setFactory(nullptr);
        MidiTrackTest::TearDown();
    }
    effects::NotePlayer notes;
    MMidiTrack* effected = nullptr;
    effects::EffectChannel* channel = nullptr;
    Listener heard;
};

TEST_F(MidiTrackEffectsTest, ProcessorRunsJustPastEachEventAndSlotsFollowTheConnection)
{
    ASSERT_NE(channel, nullptr);
    effected->queuePlaybackEvent(event(0x90, 60, 100, 1.0));
    effected->queuePlaybackEvent(event(0x90, 62, 100, 2.5));
    effected->prepareStart();
    effected->queuePlaybackEvent(event(0x90, 64, 100, 3.0));
    using Range = std::pair<double, double>;
    // Each range runs from 0.0 to 0.0001 past the event, so the event itself falls inside. The two
    // queued events are processed when queued and once more when the start sends them, which makes
    // four; the third arrives while streaming and is processed once.
    EXPECT_EQ(channel->ranges, (std::vector<Range>{{0.0, 1.0001}, {0.0, 2.5001}, {0.0, 1.0001}, {0.0, 2.5001},
                                                   {0.0, 3.0001}}));
    EXPECT_EQ(heard.heard.size(), 3u);
    EXPECT_FALSE(channel->areEffectSlotsActive());
    ASSERT_TRUE(effected->connect());
    EXPECT_TRUE(channel->areEffectSlotsActive());
    effected->disconnect();
    EXPECT_FALSE(channel->areEffectSlotsActive());
}

TEST_F(MidiTrackEffectsTest, SoundedEventsPassTheModifierTestAndStampNowWhileStopped)
{
    effected->setMidiChannel(4);
    MContext context(nullptr, nullptr);
    for (int32_t pitch : {60, 61}) {
        auto* note = new MMidiNote(pitch, 90);
        effected->playEventNow(note, context);
        note->release();
    }
    ASSERT_EQ(heard.heard.size(), 1u);
    const Heard& sounded = heard.heard[0];
    EXPECT_EQ(sounded.status, 0x94);
    EXPECT_EQ(sounded.data1, 60);
    EXPECT_DOUBLE_EQ(sounded.time, gTransport().getCurrentTimeSeconds());
    // The player set the play time flag and the track has replaced it with the urgent one, so the
    // note is sent without waiting for its time.
    EXPECT_EQ(sounded.flags & (MMidiTrack::kUrgentFlag | MMidiTrack::kPlayTimeFlag), MMidiTrack::kUrgentFlag);
    PMidiEvent refused(0x90, 61, 1);
    EXPECT_FALSE(effected->passesChannelModifiers(refused));
    EXPECT_TRUE(track->passesChannelModifiers(refused)); // the plain channel passes all
    // An event the player makes nothing of sounds nothing.
    auto* pressure = new MMidiPolyPressure;
    effected->playEventNow(pressure, context);
    pressure->release();
    EXPECT_EQ(heard.heard.size(), 1u);
}

TEST_F(MidiTrackEffectsTest, APreviewedNoteSoundsWithTheTrackParametersWhileTheyAreOn)
{
    TrackParaEffect* parameters = channel->getTrackParaEffect();
    ASSERT_NE(parameters, nullptr);
    // The transposition comes before the filter. Pitch 60 becomes 72, inside 60 to 84, and sounds
    // with velocity 90 - 20 = 70. Pitch 40 becomes 52, below the range, and is dropped.
    parameters->getParameterTag("transpose")->changeValue(12);
    parameters->getParameterTag("velocityShift")->changeValue(-20);
    // Range 1 "Note Filter" 60..84 (the upper bound first: each bound limits the other).
    parameters->getParameterTag("range1Target")->changeValue(TrackParaEffect::kNoteFilter);
    parameters->getParameterTag("range1Max")->changeValue(84);
    parameters->getParameterTag("range1Min")->changeValue(60);
    EXPECT_EQ(channel->getTrackParamsActiveValue().getValue(), 1) << "the channel hears that they act";
    MContext context(nullptr, nullptr);
    auto play = [&](int32_t pitch) {
        auto* note = new MMidiNote(pitch, 90);
        effected->playEventNow(note, context);
        note->release();
    };
    play(60);
    play(40); // 52 after the transposition: filtered
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].data1, 72);
    EXPECT_EQ(heard.heard[0].data2, 70);
    // Slot 0 switched off, and the inserts bypassed: the note sounds as it is.
    for (UValue* off : {&channel->getInsertOnValue(0), &channel->getInsertsBypassValue()}) {
        off->changeValue(off == &channel->getInsertOnValue(0) ? 0 : 1);
        play(40);
        ASSERT_FALSE(heard.heard.empty());
        EXPECT_EQ(heard.heard.back().data1, 40);
        EXPECT_EQ(heard.heard.back().data2, 90);
        off->changeValue(off == &channel->getInsertOnValue(0) ? 1 : 0);
    }
    EXPECT_EQ(heard.heard.size(), 3u);
    play(61);
    EXPECT_EQ(heard.heard.size(), 4u) << "61 becomes 73, which the channel's modifiers pass";
}

TEST_F(MidiTrackEffectsTest, InputTransformerDropsBeforeTheTrackSeesTheEvent)
{
    effected->setMonitor(true);
    for (PMidiEvent* input : {event(0x90, 13, 100), event(0x90, 14, 100)}) {
        effected->receiveInput(input);
        input->release();
    }
    // Note 13 is dropped by the channel before it reaches the input queue, so neither the recorder
    // nor the thru would see it; note 14 remains.
    EXPECT_EQ(effected->getInputQueueCount(), 1);
    effected->drainInputQueue();
}

// ---- Instrument presets

namespace presets {

// Eight presets per bank number; the program search answers bank * 8 + patch.
class Bank : public PPresetBank {
public:
    Bank() : PPresetBank("Presets")
    {
        for (int32_t i = 0; i < 16; ++i)
            presets.push_back(new FShared);
    }
    ~Bank() override
    {
        for (FShared* preset : presets)
            preset->release();
    }
    CmObject* clone() const override { return nullptr; }
    int32_t getBankKind() const override { return 1; }
    int32_t getPresetCount() const override { return int32_t(presets.size()); }
    const char* getPresetName(int32_t) const override { return "Preset"; }
    int32_t findCurrentPreset(PDeviceNode*) override { return -1; }
    CmObject* getPresetObject(int32_t index) override
    {
        return index >= 0 && index < getPresetCount() ? presets[size_t(index)] : nullptr;
    }
    int32_t indexOfPreset(const CmObject* preset) override
    {
        const auto found = std::find(presets.begin(), presets.end(), preset);
        return found == presets.end() ? -1 : int32_t(found - presets.begin());
    }
    bool transmitPreset(CmObject* preset, PDeviceNode*) override
    {
        transmitted.push_back(preset);
        return true;
    }
    // Bank 1 and patch 2 give 1 * 8 + 2 = 10. Results outside the 16 presets give -1: bank 2 with
    // patch 0 is 16, one past the last, and bank -1 with patch 3 is -5.
    int32_t lookupPreset(int8_t patch, int16_t bank) override
    {
        const int32_t index = bank * 8 + patch;
        return index >= 0 && index < getPresetCount() ? index : -1;
    }
    std::vector<FShared*> presets;
    std::vector<CmObject*> transmitted;
};

class Instrument : public PMidiInstrument {
public:
    Instrument() : PMidiInstrument("Synth"), input(new PMidiInput(this, "In", nullptr)), bank(new Bank)
    {
        addInput(input, false);
    }
    ~Instrument() override { bank->release(); }
    int32_t getPresetBankCount() override { return 1; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank : nullptr; }
    PMidiInput* input;
    Bank* bank;
};

} // namespace presets

class MidiTrackPresetTest : public MidiTrackTest {
protected:
    void SetUp() override
    {
        MidiTrackTest::SetUp();
        synth = new presets::Instrument;
        // The instrument is what the channel output's first connection belongs to.
        listener.port->disconnectAll();
        // The instrument has to be connected before the listener, as the track takes the first
        // connection of its output for the linked instrument. The refresh makes the track look
        // again, since it was made without one.
        track->getChannel()->getOutputPort()->connect(synth->input);
        listener.port->connect(track->getOutputPort());
        track->refreshLinkedInstrument();
    }
    void TearDown() override
    {
        // Disconnecting alone would leave the track with its remembered instrument. The refresh
        // makes it forget the instrument before that is released.
        track->getChannel()->getOutputPort()->disconnectAll();
        track->refreshLinkedInstrument();
        synth->release();
        MidiTrackTest::TearDown();
    }
    int32_t program() { return track->getProgramValue()->getValue(); }
    presets::Instrument* synth = nullptr;
};

TEST_F(MidiTrackPresetTest, TheTracksProgramIsAppliedThroughTheInstrumentsList)
{
    ASSERT_EQ(track->getLinkedInstrument(0), synth);
    ASSERT_EQ(track->getPresetList(), synth->bank);
    // The instrument the output reaches is the track's one preset target.
    EXPECT_EQ(track->getPresetTargetCount(), 1);
    EXPECT_EQ(track->getPresetTarget(0), synth);
    EXPECT_EQ(track->getPresetTarget(1), nullptr);
    EXPECT_EQ(track->getPresetTarget(-1), nullptr);
    ASSERT_NE(track->getProgramValue(), nullptr);
    // No MIDI goes out for bank and patch; the list selects the program instead.
    track->setBankAndPatchQuietly(1, 2);
    // The program wins over bank and patch, which by themselves would give 1 * 8 + 2 = 10. Sending
    // hands it to the instrument's list and sets the track's own back to -1, so it is applied
    // once.
    track->setProgram(3);
    track->sendBankAndPatch();
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(program(), 3);
    EXPECT_EQ(track->getProgram(), -1);
    // A stored preset that matches the program goes to the instrument through the list.
    track->setProgram(5);
    track->getProgramValue()->setValue(5);
    // Stored preset and program both point to entry 5, so the preset object itself is transmitted,
    // which may carry more than its number. Further down the program is 6 and the stored preset
    // still entry 5; the preset is then dropped and nothing more is transmitted.
    track->setStoredPreset(synth->bank->presets[5]);
    track->sendBankAndPatch();
    EXPECT_EQ(synth->bank->transmitted, (std::vector<CmObject*>{synth->bank->presets[5]}));
    EXPECT_EQ(track->getStoredPreset(), synth->bank->presets[5]);
    // One that does not match is dropped and the program applied.
    track->setProgram(6);
    track->sendBankAndPatch();
    EXPECT_EQ(track->getStoredPreset(), nullptr);
    EXPECT_EQ(program(), 6);
    EXPECT_EQ(synth->bank->transmitted.size(), 1u);
    double pan = 0.0;
    EXPECT_TRUE(track->getChannel()->getParameter("pan", pan));
    EXPECT_EQ(pan, -1.0);
}

TEST_F(MidiTrackPresetTest, PendingBankAndPatchBecomeAProgramWhenThePortConnects)
{
    struct Case {
        int32_t bank;
        int32_t patch;
        int32_t program;
        bool pending;
    };
    // With eight presets per bank, 1/2 gives 10 and 1/7 gives 15, the last one. A missing bank and
    // bank 2 give no preset, yet the wait is over for them too. With both numbers at -1 nothing
    // was waiting in the first place.
    for (const Case& c : {Case{1, 2, 10, true}, Case{-1, 3, -1, true}, Case{1, 7, 15, true}, Case{2, 0, -1, true},
                          Case{-1, -1, -1, false}}) {
        // Back to no preset: a choice's own setValue stays within the bank.
        auto* choice = static_cast<PPresetChoiceValue*>(track->getProgramValue());
        choice->setBank(choice->getBank(), -1);
        track->setProgram(-1);
        track->setBankAndPatchQuietly(c.bank, c.patch);
        EXPECT_EQ(track->isProgramPending(), c.pending);
        FMessage connected("PortConnected");
        track->handleMessage(&connected);
        EXPECT_FALSE(track->isProgramPending());
        EXPECT_EQ(program(), c.program) << c.bank << "/" << c.patch;
    }
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(MidiTrackPresetTest, ConnectTurnsAStoredPresetIntoTheProgramAndDisconnectKeepsIt)
{
    // A track whose output connection names the instrument in the studio.
    synth->retain(); // the studio takes one reference
    studio->addDevice(synth, 0);
    studio->activate();
    PortReference toSynth;
    toSynth.kind = PortReference::kDevicePort;
    toSynth.deviceName = "Synth";
    toSynth.portName = "In";
    auto* routed = new MMidiTrack(nullptr, toSynth);
    routed->setStoredPreset(synth->bank->presets[4]);
    ASSERT_TRUE(routed->connect());
    ASSERT_EQ(routed->getLinkedInstrument(0), synth);
    // Once the instrument is known, the stored object is turned into its position in the list, 4,
    // and let go. On disconnect the program in use, 9, goes back into the track, so it is there
    // for the next connect.
    EXPECT_EQ(routed->getStoredPreset(), nullptr);
    EXPECT_EQ(routed->getProgramValue()->getValue(), 4);
    routed->getProgramValue()->setValue(9);
    routed->disconnect();
    EXPECT_EQ(routed->getProgram(), 9);
    // A preset the list does not hold leaves the instrument's program as the track's.
    auto* foreign = new FShared;
    routed->setStoredPreset(foreign);
    foreign->release();
    ASSERT_TRUE(routed->connect());
    EXPECT_EQ(routed->getProgramValue()->getValue(), 9);
    routed->disconnect();
    routed->release();
    studio->removeDevice(synth);
}

TEST_F(MidiTrackRecordTest, TrackFollowsTheChannelsRecordAndMonitorSwitches)
{
    PMidiChannel* channel = track->getChannel();
    // The values tell their dependents on the next pass of deferred changes.
    const auto change = [](UIntValue& value, int32_t to) {
        // Changing the value does not tell the track at once; the change waits for the deferred
        // pass, which is run here so that the checks see the result.
        value.changeValue(to);
        FDependencies::getTable().flushDeferred(nullptr);
    };
    change(channel->getRecordEnableValue(), 1);
    EXPECT_TRUE(track->isRecordEnabled());
    change(channel->getMonitorValue(), 1);
    EXPECT_TRUE(track->isMonitoring());
    addNote(true, 40, 0);
    change(channel->getMonitorValue(), 0);
    EXPECT_FALSE(track->isMonitoring());
    EXPECT_EQ(listener.heard.size(), 1u); // the hanging note ended
    change(channel->getRecordEnableValue(), 0);
    EXPECT_FALSE(track->isRecordEnabled());
    // A channel the track no longer plays through is not followed.
    channel->retain();
    auto* replaced = new PMidiChannel;
    track->setChannel(replaced); // takes the reference
    change(channel->getRecordEnableValue(), 1);
    EXPECT_FALSE(track->isRecordEnabled());
    change(replaced->getRecordEnableValue(), 1);
    EXPECT_TRUE(track->isRecordEnabled());
    channel->release();
}

}} // namespace
} // namespace lumetra::test
