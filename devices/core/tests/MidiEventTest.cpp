/*
 * Checks MIDI events from single status bytes up to the ports that pass them on. The first tests
 * cover plain events, system exclusive bytes in counted chunks, strings that own their events, the
 * shared block pool and the locked queue. The port tests attach a collector that records what an
 * input hands to its handler, and so follow an event or message from port to port, handler or
 * owning device. Reference counts run through all of it: whoever makes an event releases it,
 * unless a string has taken it over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "devices/core/PEventQueueLocked.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "foundation/object/FBlockPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST(MidiEventTest, StatusAndChannel)
{
    PMidiEvent e(0xB3, 7, 100);
    // Only the upper half of the byte is replaced: 0xB3 on channel 3 becomes 0x93.
    e.setStatus(0x90);
    EXPECT_EQ(e.getRawStatus(), 0x93);
    EXPECT_EQ(e.getStatus(), 0x90);
    EXPECT_EQ(e.getChannel(), 3);
    e.setChannel(10);
    EXPECT_EQ(e.getRawStatus(), 0x9A);
    EXPECT_EQ(e.getChannel(), 10);
    e.setStatus(0xF8);
    EXPECT_EQ(e.getStatus(), 0xF8);
    // 0xF8 is a system message and carries no channel, so the byte stays whole instead of turning
    // into 0xF5.
    e.setChannel(5);
    EXPECT_EQ(e.getRawStatus(), 0xF8);
    PMidiEvent f(0xF2, 0, 0);
    EXPECT_EQ(f.getStatus(), 0xF2);
    PMidiEvent bend(0xE0, 0x7F, 0x7F);
    // Two data bytes of 7 bits each: 127 * 128 + 127 = 16383.
    EXPECT_EQ(bend.get14BitValue(), 16383);
    EXPECT_EQ(PMidiEvent().getRawStatus(), 0);
    EXPECT_EQ(PMidiEvent().getTime(), -1.0);
}

TEST(MidiEventTest, NoteExtraOnlyOnSoundingNoteOns)
{
    struct Case {
        uint8_t status, velocity;
        int32_t value, expected;
    };
    // The extra keeps one byte, so 0x123 is stored as 0x23. A 0x90 with velocity 0 counts as a
    // note-off, and 0x80 and 0xB0 are no note-ons, so these rows give 0.
    const Case cases[] = {
        {0x90, 100, 0x123, 0x23}, {0x95, 1, 0xFF, 0xFF}, {0x90, 0, 0x23, 0}, {0x90, 100, 0, 0},
        {0x80, 100, 0x23, 0},     {0xB0, 100, 0x23, 0},
    };
    for (const Case& c : cases) {
        PMidiEvent e(c.status, 60, c.velocity);
        e.setNoteExtra(c.value);
        EXPECT_EQ(e.getNoteExtra(), c.expected) << int(c.status) << " " << int(c.velocity);
        EXPECT_EQ(e.hasFlag(PMidiEvent::kNoteExtraFlag), c.expected != 0);
    }
    // A note-on that loses its velocity loses its extra.
    PMidiEvent e(0x90, 60, 100);
    e.setNoteExtra(9);
    e.setData2(0);
    EXPECT_EQ(e.getNoteExtra(), 0);
    // The 9 was hidden while the velocity was 0, not erased: with a velocity above 0 it can be
    // read again, and the clone carries it along.
    e.setData2(1);
    auto* copy = static_cast<PMidiEvent*>(e.clone());
    EXPECT_EQ(copy->getNoteExtra(), 9);
    copy->release();
}

TEST(MidiEventTest, SysexBytesAndChunks)
{
    PSysexEvent empty;
    EXPECT_EQ(empty.getStatus(), 0xF0);
    EXPECT_EQ(empty.getDataLength(), 0);
    // An event without data still points at a start and an end byte, although its length is 0 and
    // getByte finds nothing. Code that walks the data has to go by the length.
    EXPECT_EQ(empty.getData()[0], 0xF0);
    EXPECT_EQ(empty.getData()[1], 0xF7);
    EXPECT_EQ(empty.getByte(0), 0);

    const uint8_t bytes[] = {0xF0, 0x43, 0x10, 0xF7, 0x00};
    PSysexChunk chunk;
    ASSERT_TRUE(chunk.setData(bytes, 0));
    // The copy ends with the 0xF7 it finds, so the fifth byte is left out.
    EXPECT_EQ(chunk.getLength(), 4);
    EXPECT_EQ(chunk.getCapacity(), 4u);
    PSysexChunk noEnd;
    // The limit of 3 ends the search before the 0xF7, and data without an end byte is refused.
    EXPECT_FALSE(noEnd.setData(bytes, 0, 3));

    PSysexEvent grown;
    for (int i = 0; i < 33; ++i)
        ASSERT_TRUE(grown.appendByte(uint8_t(i)));
    // Grows in steps of 32 bytes.
    EXPECT_EQ(grown.getChunk()->getCapacity(), 64u);
    EXPECT_EQ(grown.getByte(32), 32);
    EXPECT_EQ(grown.getByte(33), 0);
    EXPECT_EQ(grown.getByte(-1), 0);

    // Events share a chunk; the last one frees it.
    auto* shared = new PSysexEvent(bytes, 4);
    auto* copy = static_cast<PSysexEvent*>(shared->clone());
    EXPECT_EQ(copy->getChunk(), shared->getChunk());
    EXPECT_EQ(shared->getChunk()->getRetainCount(), 2);
    shared->release();
    EXPECT_EQ(copy->getChunk()->getRetainCount(), 1);
    EXPECT_EQ(copy->getByte(3), 0xF7);
    copy->release();
}

TEST(MidiEventTest, AnOverwriteReplacesTheBytesInPlaceUpToTheCapacity)
{
    const uint8_t room[] = {0xF0, 1, 2, 3, 4, 0xF7};
    PSysexEvent message(room, 6);
    // The room is the 6 bytes given at construction. Remembering the address lets each round show
    // that the bytes were replaced where they stand.
    const uint8_t* block = message.getData();
    struct Case {
        std::vector<uint8_t> bytes;
        bool fits;
    };
    const Case cases[] = {
        {{0xF0, 9, 9, 9, 9, 0xF7}, true}, // at the capacity
        {{0xF0, 7, 0xF7}, true},          // below it
        {{0xF0, 1, 2, 3, 4, 5, 0xF7}, false}, // one above: refused, the bytes kept
    };
    // Holds the last bytes that were accepted, so after the refused seven the message still has to
    // read F0 07 F7.
    std::vector<uint8_t> kept;
    for (const Case& c : cases) {
        EXPECT_EQ(message.overwrite(c.bytes.data(), int32_t(c.bytes.size())), c.fits);
        if (c.fits)
            kept = c.bytes;
        EXPECT_EQ(std::vector<uint8_t>(message.getData(), message.getData() + message.getDataLength()), kept);
        EXPECT_EQ(message.getData(), block) << "no new block";
    }
    PSysexEvent none;
    EXPECT_FALSE(none.overwrite(room, 6)) << "no bytes to replace";
}

TEST(MidiEventTest, ChainsAreWalkedAndArchivedWhole)
{
    auto* first = new PSysexChunk();
    PSysexChunk second;
    const uint8_t a[] = {0xF0, 0x41};
    const uint8_t b[] = {0x10, 0xF7};
    first->append(a, 2);
    // From here on, length, getByte and append treat the two chunks as one run of bytes: index 2
    // is the first byte of the second chunk.
    first->setNextChunk(&second);
    first->append(b, 2); // to the last chunk
    EXPECT_EQ(second.getLength(), 2);
    EXPECT_EQ(first->getLength(), 4);
    EXPECT_EQ(first->getByte(2), 0x10);
    PSysexEvent event(first);
    // The event holds a reference of its own, which keeps first usable for the rest of the test.
    first->release();
    EXPECT_EQ(event.getDataLength(), 4);

    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(first->write(archive));
    }
    ASSERT_EQ(stream.getSize(), 12);
    // Two numbers of four bytes, highest byte first, then the bytes of both chunks in one piece.
    // The split is not stored, so reading gives a single chunk of 4 with no next one.
    const uint8_t expected[] = {0, 0, 0, 4, 0, 0, 0, 4, 0xF0, 0x41, 0x10, 0xF7};
    EXPECT_EQ(std::memcmp(stream.getBuffer(), expected, 12), 0);
    stream.rewind();
    PSysexChunk read;
    {
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(read.read(archive));
    }
    EXPECT_EQ(read.getLength(), 4);
    EXPECT_EQ(read.getNextChunk(), nullptr);
    EXPECT_EQ(read.getByte(3), 0xF7);
    // The second chunk lives on the stack. Cutting the link here means that freeing the first one
    // with the event cannot reach it.
    first->setNextChunk(nullptr);

    // A stored length beyond the bytes, or below 0, is refused.
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xF0},
                                            std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}) {
        FMemoryStream in;
        in.write(bad.data(), int64_t(bad.size()));
        in.rewind();
        FBinaryArchive archive(&in, false);
        PSysexChunk refused;
        // The first length reads 2147483647 with a single byte behind it, the second reads -1.
        EXPECT_FALSE(refused.read(archive));
    }
}

TEST(MidiEventTest, StringsOwnTheirEvents)
{
    auto* string = new PMidiString();
    auto* note = new PMidiEvent(0x90, 60, 100);
    note->setTime(2.0);
    EXPECT_TRUE(string->addEvent(note));
    EXPECT_TRUE(string->addEvent(new PSysexEvent()));
    EXPECT_FALSE(string->addEvent(nullptr));
    EXPECT_EQ(string->getCount(), 2);
    // An extra reference, so the note can still be looked at after the string is gone. The count
    // of 1 then shows that the string gave up its own.
    note->retain();
    auto* copy = static_cast<PMidiString*>(string->clone());
    ASSERT_EQ(copy->getCount(), 2);
    // Unlike the chunks of a cloned sysex event, the events of a cloned string are copied, each as
    // its own class.
    EXPECT_NE(copy->getEvent(0), note);
    EXPECT_EQ(copy->getEvent(0)->getTime(), 2.0);
    EXPECT_TRUE(copy->getEvent(1)->isTypeOf("PSysexEvent"));
    string->release(); // releases its events
    EXPECT_EQ(note->getRetainCount(), 1);
    note->release();
    // The reference passes from the string to the caller, who has to release it.
    PMidiEvent* taken = copy->removeFirst();
    EXPECT_EQ(copy->getCount(), 1);
    taken->release();
    copy->release();
    PMidiString none;
    EXPECT_EQ(none.removeFirst(), nullptr);
}

TEST(MidiEventTest, ThePoolKeepsAtMost2000FreeBlocks)
{
    FBlockPool& pool = PMidiEvent::pool();
    EXPECT_EQ(pool.getMaximumKept(), 2000);
    // One pool serves all these classes, so a block has to be large enough for each of them.
    EXPECT_GE(pool.getBlockSize(), sizeof(PMidiString));
    EXPECT_GE(pool.getBlockSize(), sizeof(PSysexEvent));
    std::vector<PMidiEvent*> events;
    // The pool may still hold blocks from earlier tests. With 2001 events alive at once, one more
    // than it can keep, it is surely empty, which makes the exact counts below possible.
    for (int i = 0; i < 2001; ++i)
        events.push_back(new PMidiEvent(0x90, 60, 100));
    EXPECT_LE(pool.getFreeCount(), 2000);
    for (int i = 0; i < 1999; ++i)
        events[size_t(i)]->release();
    EXPECT_EQ(pool.getFreeCount(), 1999);
    events[1999]->release();
    EXPECT_EQ(pool.getFreeCount(), 2000);
    events[2000]->release(); // the 2001st: its block goes back to the heap
    EXPECT_EQ(pool.getFreeCount(), 2000);
    // Kept blocks serve the next events.
    auto* reused = new PSysexEvent();
    // One less than before: the new event took a kept block, though it is of another class than
    // the events that left it.
    EXPECT_EQ(pool.getFreeCount(), 1999);
    reused->release();
}

TEST(MidiEventTest, QueueClearWaitsForABusyReader)
{
    auto* queue = new PEventQueueLocked();
    auto* refused = new PMidiEvent(0x90, 1, 1);
    // A refused event stays with the caller, so the release after this is the one that frees it.
    EXPECT_FALSE(queue->add(refused));
    refused->release();
    auto* e = new PMidiEvent(0x90, 60, 100);
    e->setTime(1.0);
    ASSERT_TRUE(queue->insertSorted(e));
    e->release(); // the queue holds its own
    // While a pass is open, removeAll only notes that a clear is wanted. The events stay until
    // endPass carries it out and returns true.
    queue->beginPass();
    std::thread other([&] { queue->removeAll(); });
    // This returns only because removeAll does not block: the pass ends later on this same thread,
    // so a removeAll that waited for it would hang the test.
    other.join();
    EXPECT_EQ(queue->getCount(), 1);
    EXPECT_TRUE(queue->isClearPending());
    EXPECT_TRUE(queue->endPass());
    EXPECT_EQ(queue->getCount(), 0);
    EXPECT_FALSE(queue->isClearPending());
    EXPECT_EQ(queue->getBusyCount(), 0);
    auto* f = new PMidiEvent(0x80, 60, 0);
    queue->insertSorted(f);
    f->release();
    queue->removeAll(); // nobody busy: at once
    EXPECT_EQ(queue->getCount(), 0);
    queue->release();
}

// --- Ports -----------------------------------------------------------------------------------

struct Collector : PMidiInputHandler {
    void handleMidiEvent(int32_t index, PMidiEvent* event) override
    {
        indices.push_back(index);
        // The bytes are copied out during the call, so they can be compared even when the input
        // made the event itself and has let it go.
        events.push_back({event->getRawStatus(), event->getData1(), event->getData2()});
        times.push_back(event->getTime());
        // Kept for comparing identity, without a reference; a test that uses it holds the event
        // itself until then.
        sameObject.push_back(event);
    }
    std::vector<int32_t> indices;
    std::vector<std::vector<uint8_t>> events;
    std::vector<double> times;
    std::vector<PMidiEvent*> sameObject;
};

class MidiPortTest : public StudioTest {};

TEST_F(MidiPortTest, PortsAcceptExactlyMidiEvents)
{
    PMidiInput in(nullptr, "In");
    PMidiOutput out(nullptr, "Out");
    for (PPort* port : {static_cast<PPort*>(&in), static_cast<PPort*>(&out)}) {
        EXPECT_TRUE(port->acceptsEventClass("PMidiEvent"));
        EXPECT_FALSE(port->acceptsEventClass("pmidievent"));
        EXPECT_FALSE(port->acceptsEventClass("PSysexEvent"));
        // A null name is a plain no, not an error.
        EXPECT_FALSE(port->acceptsEventClass(nullptr));
    }
    EXPECT_TRUE(in.isInput());
    EXPECT_FALSE(out.isInput());
}

TEST_F(MidiPortTest, OutputsHandTheSameEventToEveryInput)
{
    Collector a, b;
    PMidiInput first(nullptr, "A", &a, 3);
    PMidiInput second(nullptr, "B", &b, 4);
    PMidiOutput out(nullptr, "Out");
    ASSERT_TRUE(out.connect(&first));
    ASSERT_TRUE(out.connect(&second));
    auto* note = new PMidiEvent(0x91, 64, 90);
    // The result is 1 although two inputs received the event, so it does not count receivers.
    EXPECT_EQ(out.sendEvent(note), 1);
    ASSERT_EQ(a.sameObject.size(), 1u);
    EXPECT_EQ(a.sameObject[0], note);
    EXPECT_EQ(b.sameObject[0], note);
    EXPECT_EQ(a.indices[0], 3);
    EXPECT_EQ(b.indices[0], 4);
    note->release();
    PMidiInput dropping(nullptr, "C");
    auto* clock = new PMidiEvent(0xF8, 0, 0);
    // Without a handler the event is dropped, yet the input still reports it as received.
    EXPECT_EQ(dropping.receiveEvent(clock), 1);
    clock->release();
    out.disconnectAll();
}

TEST_F(MidiPortTest, ResetMidiSilencesChannelsInOrder)
{
    Collector all;
    PMidiInput in(nullptr, "In", &all, 0);
    FMessage reset("Reset MIDI");
    EXPECT_TRUE(in.handleMessage(&reset));
    // Seven events for each of 16 channels.
    ASSERT_EQ(all.events.size(), 112u);
    // Five controllers are sent first, then channel pressure 0 and pitch bend at its centre, where
    // 64 * 128 + 0 = 8192.
    const std::vector<std::vector<uint8_t>> channel0 = {{0xB0, 1, 0},   {0xB0, 2, 0},   {0xB0, 64, 0}, {0xB0, 121, 0},
                                                        {0xB0, 123, 0}, {0xD0, 0, 127}, {0xE0, 0, 64}};
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(all.events.begin(), all.events.begin() + 7), channel0);
    // The last event belongs to the sixteenth channel: 0xE0 + 15 = 0xEF.
    EXPECT_EQ(all.events[111], (std::vector<uint8_t>{0xEF, 0, 64}));
    for (double t : all.times)
        EXPECT_EQ(t, -1.0);

    struct Case {
        int32_t channel;
        size_t count;
        uint8_t firstStatus;
    };
    // Channels in the message count from 1, so 3 gives the status 0xB2. A number outside 1 to 16
    // resets all channels, just like a message without one.
    for (const Case& c : {Case{3, 7, 0xB2}, Case{1, 7, 0xB0}, Case{16, 7, 0xBF}, Case{0, 112, 0xB0},
                          Case{17, 112, 0xB0}, Case{-1, 112, 0xB0}}) {
        Collector one;
        in.setHandler(&one);
        FMessage message("Reset MIDI");
        message.setInt("Channel", c.channel);
        EXPECT_TRUE(in.handleMessage(&message));
        ASSERT_EQ(one.events.size(), c.count) << c.channel;
        EXPECT_EQ(one.events[0][0], c.firstStatus) << c.channel;
    }
    // The last collector ended with its round of the loop, so the input must not keep pointing at
    // it.
    in.setHandler(nullptr);
}

TEST_F(MidiPortTest, MessagesGoToSourcesAndOwners)
{
    auto* device = new TestDevice("Synth");
    auto* in = new PMidiInput(device, "In");
    auto* out = new PMidiOutput(device, "Out");
    device->addInput(in, false);
    device->addOutput(out, false);
    MidiOutput source(nullptr, "Source");
    ASSERT_TRUE(source.connect(in));
    FMessage connected("PortConnected");
    EXPECT_TRUE(in->handleMessage(&connected));
    // The input passes the message back to the output that feeds it, where it is listed by the
    // hash of its name.
    EXPECT_EQ(source.messages, (std::vector<uint32_t>{FMessage::hashName("PortConnected")}));

    // The owner device's own message handling: "Broadcast" offers its message to the
    // device's ports; here to a MIDI input, which resets.
    Collector collector;
    in->setHandler(&collector);
    FMessage broadcast("Broadcast");
    broadcast.setObject("Message", new CmString("Reset MIDI"), 1);
    EXPECT_TRUE(in->handleMessage(&broadcast));
    // The message inside the broadcast went from the input to its device and back down to the
    // port, which reset all 16 channels.
    EXPECT_EQ(collector.events.size(), 112u);
    in->setHandler(nullptr);

    PMidiOutput orphan(nullptr, "Orphan");
    FMessage anything("Something");
    // With no owner to pass the message to, the answer is false.
    EXPECT_FALSE(orphan.handleMessage(&anything));
    PMidiInput orphanIn(nullptr, "OrphanIn");
    EXPECT_FALSE(orphanIn.handleMessage(&anything));
    // The source is a local and ends before TearDown, so the connection is cut here. The device
    // goes to the studio, which the fixture empties later.
    source.disconnectAll();
    studio->addDevice(device, 0);
}

// The owner sees "OutputPort" only while it answers a rename.
class RenameWatcher : public TestDevice {
public:
    using TestDevice::TestDevice;
    bool handleMessage(FMessage* message) override
    {
        // Read while the message is being handled, because the output takes the object out again
        // afterwards.
        seen.push_back(message->getObject("OutputPort"));
        return true;
    }
    std::vector<CmObject*> seen;
};

TEST_F(MidiPortTest, RenamesTellTheOwnerWhichOutput)
{
    RenameWatcher owner("Owner");
    PMidiOutput out(&owner, "Out");
    FMessage renamed("PortWasRenamed");
    EXPECT_TRUE(out.handleMessage(&renamed));
    FMessage device("DeviceWasRenamed");
    EXPECT_TRUE(out.handleMessage(&device));
    FMessage other("Other");
    EXPECT_TRUE(out.handleMessage(&other));
    // The output adds itself to both kinds of rename; any other message reaches the owner without
    // it.
    EXPECT_EQ(owner.seen, (std::vector<CmObject*>{&out, &out, nullptr}));
    EXPECT_EQ(renamed.getObject("OutputPort"), nullptr);
}

}} // namespace
} // namespace lumetra::test
