// The stored forms of MIDI events, parts and part events: every kind in the archive and
// attribute forms, what older versions stored, the class records once per archive,
// shared and unreadable events, and damaged counts.
#include "devices/core/PMidiEvent.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FInitializer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/tests/MidiDataTestSupport.h"
#include "model/MDataNode.h"
#include "model/MListNode.h"
#include "persistence/attributes/FAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::archiveBytes;
using test::loadObject;
using test::readArchive;
using test::storeObject;

// The archive-run hook of the start-up entry, as the program installs it.
void installArchiveRunHook()
{
    // A function-local static is initialised once, so the hook is added a single time however
    // often SetUp runs.
    static const bool installed = [] {
        // The entry is found by name in the start-up list and its function run at once; its result
        // tells whether the hook is in place. No such entry gives false.
        for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
            if (std::strcmp(FInitializer::getHook(i)->getName(), "MMidiPart") == 0)
                return FInitializer::getHook(i)->getFunction()();
        return false;
    }();
    // A fatal failure here is raised during SetUp, so gtest does not go on to the test body.
    ASSERT_TRUE(installed) << "the \"MMidiPart\" start-up entry adds the hook";
}

// Every field the stored forms carry, as text, so that a table can compare whole events.
std::string describe(const MMidiEvent& e)
{
    // The class name comes first, so an event that is read back as another kind already differs in
    // its text.
    std::string text = std::string(e.getClassName()) + " s" + std::to_string(e.getStart()) + " c" +
                       std::to_string(e.getChannel()) + " " + std::to_string(e.getData1()) + "/" +
                       std::to_string(e.getData2()) + "/" + std::to_string(e.getData3()) + " f" +
                       std::to_string(e.getFlags()) + " a" + std::to_string(e.getAttributes().getCount());
    // The kind-specific fields are found by dynamic_cast, so one function serves a list of mixed
    // events. A note adds its length and the two quantize offsets.
    if (auto* note = dynamic_cast<const MMidiNote*>(&e))
        text += " l" + std::to_string(note->getLength()) + " i" + std::to_string(note->getInitialStartOffset()) +
                "," + std::to_string(note->getInitialLengthOffset());
    if (auto* chord = dynamic_cast<const MChordEvent*>(&e))
        text += " b" + std::to_string(chord->getChordByte());
    if (auto* sysex = dynamic_cast<const MMidiSysex*>(&e)) {
        // The mark is written for a sysex with or without bytes, so no chunk and an empty chunk
        // read the same. The attribute test therefore asks for the chunk separately.
        text += " x";
        for (int32_t i = 0; sysex->getChunk() && i < sysex->getChunk()->getLength(); ++i)
            text += std::to_string(sysex->getChunk()->getByte(i)) + ".";
    }
    return text;
}

// One event of every kind with every field set to something other than its default.
std::vector<MMidiEvent*> everyKind()
{
    // The length is set to 240 and then to 200 with its initial value kept, which leaves a length
    // offset of 240 - 200 = 40.
    auto* note = new MMidiNote(60, 100);
    note->setLength(240.0);
    note->setStartKeepingInitial(-5.0);
    note->setLengthKeepingInitial(200.0);
    // The default is 64, so 0 shows whether the third byte is really stored and not just left at
    // its default.
    note->setData3(0);
    auto* chord = new MChordEvent(3, 4);
    // A negative value checks that the byte keeps its sign.
    chord->setChordByte(-7);
    chord->setLength(960.0);
    const uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The list has two sysex events, one with six bytes and one without a chunk, because the
    // stored form must cope with both.
    std::vector<MMidiEvent*> events{note,
                                    new MMidiPolyPressure(61, 70),
                                    new MMidiController(7, 90),
                                    new MMidiProgramChange(12),
                                    new MMidiAfterTouch(33),
                                    new MMidiPitchBend(0x12, 0x34),
                                    new MMidiSysex(bytes, 6),
                                    new MMidiSysex,
                                    chord};
    double start = 10.0;
    for (MMidiEvent* e : events) {
        e->setStart(start += 10.0);
        // A sysex keeps channel 240 from its constructor. The tests expect that value after a
        // read, so it is not changed here.
        if (e->getStatus() != 0xF0)
            e->setChannel(9);
        // The selection is set on purpose: it must be missing after a round trip while the other
        // two flags survive.
        e->setFlags(MEvent::kMuted | MEvent::kPositionLocked | MEvent::kSelected);
        e->getAttributes().setInt64(eventAttributeId("Tst1"), 5);
    }
    // Stored flags leave out the selection.
    return events;
}

// Gives the text to expect after a round trip: the same as describe, with the flags cut to those
// in storableFlagsMask(). The first match of the flags text is the right one, since no field
// before it starts with an f.
std::string storedDescription(MMidiEvent* e)
{
    std::string text = describe(*e);
    const std::string selected = " f" + std::to_string(e->getFlags());
    const std::string stored = " f" + std::to_string(e->getFlags() & e->storableFlagsMask());
    text.replace(text.find(selected), selected.size(), stored);
    return text;
}

// The hook has to be in place before the first archive run, because it is what makes a new run
// store the class records again.
class MidiStoredFormTest : public ::testing::Test {
protected:
    void SetUp() override { installArchiveRunHook(); }
};

TEST_F(MidiStoredFormTest, EveryKindComesBackFromTheArchiveForm)
{
    for (MMidiEvent* e : everyKind()) {
        SCOPED_TRACE(describe(*e));
        // The read asks for the base class and gets the concrete kind from the archive. The
        // comparison then covers the class name too.
        auto* back = loadObject<MMidiEvent>(storeObject(e), "MMidiEvent");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(describe(*back), storedDescription(e));
        if (e->getStatus() == 0xF0) {
            EXPECT_EQ(back->getChannel(), 240);
        }
        back->release();
        e->release();
    }
}

TEST_F(MidiStoredFormTest, EveryKindComesBackFromTheAttributeForm)
{
    for (MMidiEvent* e : everyKind()) {
        SCOPED_TRACE(describe(*e));
        auto* tree = new FAttributes;
        ASSERT_TRUE(e->saveAttributes(*tree));
        // The kind is chosen from the status before loading; loadAttributes then fills in the
        // fields of an event that already has its class.
        MMidiEvent* back = createMidiEventForStatus(e->getStatus());
        ASSERT_TRUE(back->loadAttributes(*tree));
        std::string expected = storedDescription(e);
        if (e->getStatus() == 0xF0) {
            // The bytes have no attribute form: an empty chunk comes back.
            expected = expected.substr(0, expected.find(" x")) + " x";
            EXPECT_EQ(back->getChannel(), 240);
            // Asked for here because the text cannot tell an empty chunk from none. It holds even
            // for the sysex that was saved without one.
            EXPECT_NE(static_cast<MMidiSysex*>(back)->getChunk(), nullptr);
        }
        // The chord byte stands last in the text, so everything before it, the length included, is
        // still compared.
        if (e->getStatus() == 0x70)
            expected = expected.substr(0, expected.find(" b")) + " b0"; // the chord byte has no name
        EXPECT_EQ(describe(*back), expected);
        back->release();
        tree->release();
        e->release();
    }
}

TEST_F(MidiStoredFormTest, AttributeFormNamesOnlyWhatDiffersFromTheDefault)
{
    MMidiController controller(0, 0);
    // A start of 0.0 is still named, while zero data bytes and channel 0 are left out.
    controller.setStart(0.0);
    auto* tree = new FAttributes;
    controller.saveAttributes(*tree);
    for (const char* name : {"Channel", "Data1", "Data2", "Flags", "Length"})
        EXPECT_FALSE(tree->contains(name)) << name;
    EXPECT_TRUE(tree->contains("Start"));
    tree->release();

    // Each field is decided by itself: a first data byte of 1 is named beside a second of 0 that
    // is not.
    MMidiController modulation(1, 0);
    tree = new FAttributes;
    modulation.saveAttributes(*tree);
    EXPECT_TRUE(tree->contains("Data1"));
    EXPECT_FALSE(tree->contains("Data2"));
    tree->release();

    // A note names its length even at the default 0.0, whereas a controller does not name one.
    MMidiNote note(60, 100);
    tree = new FAttributes;
    note.saveAttributes(*tree);
    EXPECT_TRUE(tree->contains("Length"));
    EXPECT_FALSE(tree->contains("Data3")) << "the default off velocity";
    EXPECT_FALSE(tree->contains("Initial Startoffset"));
    tree->release();

    // Loading keeps what a missing name does not say.
    MMidiNote loaded(1, 2);
    // The channel and the first data byte have no name in the sparse tree and must keep the values
    // given here.
    loaded.setChannel(4);
    auto* sparse = new FAttributes;
    sparse->setFloat("Start", 7.0);
    sparse->setInt("Flags", MEvent::kMuted);
    // The flag set here before loading and the one in the tree must both be present afterwards, so
    // loading cannot clear a flag.
    loaded.setFlags(MEvent::kPositionLocked);
    loaded.loadAttributes(*sparse);
    EXPECT_EQ(loaded.getStart(), 7.0);
    EXPECT_EQ(loaded.getChannel(), 4);
    EXPECT_EQ(loaded.getData1(), 1);
    EXPECT_EQ(loaded.getFlags(), MEvent::kMuted | MEvent::kPositionLocked) << "flags are OR-ed in";
    sparse->release();
}

// What earlier versions of the event classes stored: a part whose body is written by
// hand in the older shapes.
class OlderPart : public MMidiPart {
public:
    // These two choose the shape that write produces. Event version 1 adds the flags and version 2
    // the attributes; note version 1 adds the off velocity. They must match the class records
    // stored in front, or the reader takes the fields for something else.
    int32_t eventVersion = 0;
    int32_t noteVersion = 0;
    // Replaces the part's own body, field by field in the order the reader expects. The class has
    // no record of its own, so the archive still stores it as an MMidiPart.
    bool write(FArchive& archive) override
    {
        FByteStream* s = archive.getStream();
        // After the node fields come the event count 1, a class count of 0 and the status of a
        // note. The class count is 0 because the older class records already stand at the start of
        // the archive.
        if (!MDataNode::write(archive) || !s->writeInt32(1) || !s->writeInt8(0) || !s->writeUInt8(0x90))
            return false;
        // The fields common to all kinds follow: start, channel, then the two data bytes, here key
        // 60 and velocity 100.
        s->writeDouble(480.0);
        s->writeUInt8(2);
        s->writeUInt8(60);
        s->writeUInt8(100);
        // Flags and attributes belong to the common part, so they come before the note's own
        // fields.
        if (eventVersion >= 1)
            s->writeInt16(MEvent::kMuted);
        if (eventVersion >= 2) {
            FAttributeList list;
            list.setInt64(eventAttributeId("Tst1"), 9);
            list.writeToStream(archive);
        }
        // The note's own fields: length 120, then the start and length offsets 1.5 and 2.5.
        s->writeDouble(120.0);
        s->writeDouble(1.5);
        s->writeDouble(2.5);
        if (noteVersion >= 1)
            s->writeUInt8(30);
        return true;
    }
};

TEST_F(MidiStoredFormTest, OlderEventVersionsReadWhatTheyStored)
{
    // Each record bears the name of a current class with an older version as its last argument.
    // Stored ahead of the part, it tells the reader which fields to expect.
    static const FClass event0("MMidiEvent", MEvent::classRecord(), nullptr, 0, 0);
    static const FClass event1("MMidiEvent", MEvent::classRecord(), nullptr, 0, 1);
    static const FClass event2("MMidiEvent", MEvent::classRecord(), nullptr, 0, 2);
    static const FClass note0("MMidiNote", MMidiEvent::classRecord(), nullptr, 0, 0);
    static const FClass note1("MMidiNote", MMidiEvent::classRecord(), nullptr, 0, 1);
    struct Case {
        const FClass* event;
        const FClass* note;
        uint16_t flags;
        int32_t attributes;
        uint8_t offVelocity;
    };
    // A field that the version did not store must come back as its default: flags 0, no
    // attributes, off velocity 64. Each row turns on one more field than the row before.
    const Case cases[] = {
        {&event0, &note0, 0, 0, 64},
        {&event1, &note0, MEvent::kMuted, 0, 64},
        {&event2, &note0, MEvent::kMuted, 1, 64},
        {&event2, &note1, MEvent::kMuted, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.event->getVersion()) + "/" + std::to_string(c.note->getVersion()));
        auto* older = new OlderPart;
        older->eventVersion = c.event->getVersion();
        older->noteVersion = c.note->getVersion();
        // Two records were written before the object, so loadObject is told to read two before it
        // asks for the part.
        auto* part = loadObject<MMidiPart>(storeObject(older, {c.event, c.note}), "MMidiPart", 2);
        older->release();
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(part->getEventCount(), 1);
        auto* note = static_cast<MMidiNote*>(part->getEvent(0));
        EXPECT_EQ(note->getStart(), 480.0);
        EXPECT_EQ(note->getChannel(), 2);
        EXPECT_EQ(note->getLength(), 120.0);
        EXPECT_EQ(note->getInitialStartOffset(), 1.5);
        EXPECT_EQ(note->getInitialLengthOffset(), 2.5);
        EXPECT_EQ(note->getFlags(), c.flags);
        EXPECT_EQ(note->getAttributes().getCount(), c.attributes);
        EXPECT_EQ(note->getData3(), c.offVelocity);
        part->release();
    }
}

// Builds a part with its events 120 apart, the first at 120. The part takes the events over, so
// the caller releases the part alone.
MMidiPart* partWith(const char* name, std::initializer_list<MMidiEvent*> events)
{
    auto* part = new MMidiPart(name);
    double start = 0.0;
    for (MMidiEvent* e : events) {
        e->setStart(start += 120.0);
        part->addEvent(e);
    }
    return part;
}

// The position of an int32 count followed by a class count byte.
bool containsCountAndClassCount(const std::vector<uint8_t>& bytes, int32_t count, int8_t classCount)
{
    // The count is stored with its high byte first: 3 events with 7 classes look like 0, 0, 0, 3,
    // 7.
    const uint8_t pattern[5] = {uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count),
                                uint8_t(classCount)};
    return std::search(bytes.begin(), bytes.end(), pattern, pattern + 5) != bytes.end();
}

TEST_F(MidiStoredFormTest, ClassRecordsAreStoredOncePerArchiveRun)
{
    MMidiPart* first = partWith("A", {new MMidiNote(60, 1), new MMidiController(7, 2), new MMidiPitchBend(1, 2)});
    MMidiPart* empty = partWith("E", {});
    // This part has an aftertouch, a kind that the first part lacks. It still stores no classes,
    // so the seven records of the first part must cover kinds that part does not use.
    MMidiPart* second = partWith("B", {new MMidiNote(61, 1), new MMidiAfterTouch(5)});
    const std::vector<uint8_t> bytes = archiveBytes([&](FArchive& archive) {
        // The empty part goes first to show that it does not use up the records: with no events it
        // has no class count, and the first part with events still stores all seven.
        return archive.writeObject(empty, true) && archive.writeObject(first, true) &&
               archive.writeObject(second, true);
    });
    EXPECT_TRUE(containsCountAndClassCount(bytes, 3, 7));
    EXPECT_TRUE(containsCountAndClassCount(bytes, 2, 0));
    // All three are read in one archive and in the order of writing, because the last part depends
    // on class records that were read with the one before.
    readArchive(bytes, [](FArchive& archive) {
        for (int32_t expected : {0, 3, 2}) {
            auto* part = dynamic_cast<MMidiPart*>(archive.readObject("MMidiPart", true));
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->getEventCount(), expected);
            part->release();
        }
    });
    // The next run stores them again.
    const std::vector<uint8_t> again = storeObject(second);
    // archiveBytes runs the reset hooks before each archive, so the same part that stored 0
    // classes above now stores 7.
    EXPECT_TRUE(containsCountAndClassCount(again, 2, 7));
    // So does every archive begun without the run's hook, even one made where the last
    // one was.
    auto unhooked = [&] {
        // Repeats the writing of archiveBytes but leaves out the reset hooks.
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            archive.writeObject(second, true);
        }
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    };
    // The second round may place its archive at the address of the first. If the part went by the
    // address alone, it would leave out the records, and the separate archive used for loading
    // could not read the events.
    for (int32_t run = 0; run < 2; ++run) {
        auto* back = loadObject<MMidiPart>(unhooked(), "MMidiPart");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getEventCount(), 2);
        EXPECT_EQ(static_cast<MMidiEvent*>(back->getEvent(0))->getData1(), 61);
        back->release();
    }
    first->release();
    empty->release();
    second->release();
}

TEST_F(MidiStoredFormTest, AnEmptyPartIsItsNodeFieldsAndACount)
{
    MMidiPart* empty = partWith("Empty", {});
    // The count is the last thing an empty part writes, so it can be checked at the very end of
    // the bytes.
    const std::vector<uint8_t> bytes = storeObject(empty);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_TRUE(std::equal(bytes.end() - 4, bytes.end(), std::vector<uint8_t>{0, 0, 0, 0}.begin()))
        << "no class count follows a count of 0";
    empty->release();
}

TEST_F(MidiStoredFormTest, AnEventHeldElsewhereIsStoredOnceAndReadBackAsOne)
{
    // The test keeps this pointer after the part takes the event over, and retains it below before
    // anything is stored. An event with a further holder is written as a full object, which the
    // archive can refer to later.
    auto* shared = new MMidiNote(64, 90);
    MMidiPart* first = partWith("A", {new MMidiNote(60, 1), shared});
    MMidiPart* second = partWith("B", {});
    auto* meta = new MSmfEvent(0x06, reinterpret_cast<const uint8_t*>("Verse"), 5, 0);
    // At 30 the meta event comes before the shared note, which keeps its start of 240 when it
    // moves to the second part.
    meta->setStart(30.0);
    second->addEvent(meta);
    shared->retain(); // held by something else too, say an undo step
    const std::vector<uint8_t> bytes = archiveBytes([&](FArchive& archive) {
        if (!archive.writeObject(first, true))
            return false;
        // The same event, now shown by the second part, is stored as a reference.
        first->removeEvent(shared);
        // The move happens between the two writes, inside one archive run, so the second write
        // meets an object that is already stored.
        second->addEvent(shared);
        return archive.writeObject(second, true);
    });
    readArchive(bytes, [](FArchive& archive) {
        // Both parts stay alive until both are checked, since the reference in the second leads to
        // the note that the first one holds.
        auto* a = dynamic_cast<MMidiPart*>(archive.readObject("MMidiPart", true));
        auto* b = dynamic_cast<MMidiPart*>(archive.readObject("MMidiPart", true));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->getEventCount(), 2);
        // The shared note was added second, at 240, so it is at index 1.
        EXPECT_EQ(static_cast<MMidiEvent*>(a->getEvent(1))->getData1(), 64);
        // An event is in one list only: the reference finds it placed and leaves it there.
        ASSERT_EQ(b->getEventCount(), 1);
        EXPECT_STREQ(b->getEvent(0)->getClassName(), "MSmfEvent");
        a->release();
        b->release();
    });
    // Gives up the extra reference from retain; the one passed to the part goes with the second
    // part.
    shared->release();
    first->release();
    second->release();
}

// Replaces every occurrence of a stored class name by another of the same length.
void renameStoredClass(std::vector<uint8_t>& bytes, const char* from, const char* to)
{
    // The terminator is not counted, since just the characters of the name are matched and
    // replaced.
    const size_t n = std::strlen(from);
    // The copy overwrites in place and then steps past the name. The lengths must be equal,
    // because a longer name would run into the bytes behind it and a shorter one would leave a
    // remainder.
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from, from + n)) != bytes.end(); at += n)
        std::copy(to, to + n, at);
}

TEST_F(MidiStoredFormTest, UnknownFullObjectsAreSkipped)
{
    MMidiPart* part = partWith("Mixed", {new MMidiNote(60, 1)});
    auto* meta = new MSmfEvent(0x01, reinterpret_cast<const uint8_t*>("x"), 1, 0);
    meta->setStart(500.0);
    part->addEvent(meta);
    // The controller stands behind the meta event, so it is found only if the reader skips exactly
    // the unknown object's bytes.
    auto* last = new MMidiController(7, 3);
    last->setStart(600.0);
    part->addEvent(last);
    std::vector<uint8_t> bytes = storeObject(part);
    // No class is registered under the new name, so the reader meets a full object it cannot make.
    renameStoredClass(bytes, "MSmfEvent", "MXyzEvent");
    auto* back = loadObject<MMidiPart>(bytes, "MMidiPart");
    ASSERT_NE(back, nullptr);
    // Two of three events remain, and the part itself is still read.
    ASSERT_EQ(back->getEventCount(), 2);
    EXPECT_STREQ(back->getEvent(1)->getClassName(), "MMidiController");
    back->release();
    part->release();
}

TEST_F(MidiStoredFormTest, DamagedCompactRecordsFailTheRead)
{
    MMidiPart* part = partWith("P", {new MMidiNote(60, 1), new MMidiController(7, 2)});
    const std::vector<uint8_t> good = storeObject(part);
    part->release();
    // The count sits right before the class count 7.
    const uint8_t pattern[5] = {0, 0, 0, 2, 7};
    // std::search gives the end when nothing matches, which would make countAt equal to the size;
    // the assertion after it catches that before any byte is changed.
    const size_t countAt = size_t(std::search(good.begin(), good.end(), pattern, pattern + 5) - good.begin());
    ASSERT_LT(countAt, good.size());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The byte at countAt is the highest of the count. 0x7F there makes 0x7F000002, over two
    // thousand million events, and 0x80 sets the sign bit. The class count is a signed byte, so
    // 0x80 is -128.
    const Case cases[] = {
        {"a count beyond the bytes", [&](std::vector<uint8_t>& b) { b[countAt] = 0x7F; }},
        {"a negative count", [&](std::vector<uint8_t>& b) { b[countAt] = 0x80; }},
        {"a negative class count", [&](std::vector<uint8_t>& b) { b[countAt + 4] = 0x80; }},
        {"a status without a kind", [&](std::vector<uint8_t>& b) {
             const uint8_t note = 0x90;
             // The search starts behind the five count bytes and at least four bytes for each of
             // the seven classes, so that a 0x90 in there is not taken for the note's status.
             auto at = std::find(b.begin() + long(countAt) + 5 + 7 * 4, b.end(), note);
             ASSERT_NE(at, b.end());
             *at = 0x91;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an undamaged copy, so one kind of damage is tested at a time.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        auto* back = loadObject<MMidiPart>(bytes, "MMidiPart");
        // The whole read must fail; a part holding just the events before the damage is not
        // acceptable.
        EXPECT_EQ(back, nullptr);
        if (back)
            back->release();
    }
}

TEST_F(MidiStoredFormTest, VersionZeroPartReadsThePartNodeForm)
{
    auto* old = new MPartNode("Old");
    auto* note = new MMidiNote(62, 70);
    note->setStart(10.0);
    old->addEvent(note);
    // Storing a plain MPartNode and renaming its class gives the bytes of a part whose body has
    // the older node form.
    std::vector<uint8_t> bytes = storeObject(old);
    old->release();
    // Both names have nine characters, which renameStoredClass relies on; a rename of either class
    // stops the build here.
    static_assert(sizeof("MPartNode") == sizeof("MMidiPart"));
    renameStoredClass(bytes, "MPartNode", "MMidiPart");
    auto* part = loadObject<MMidiPart>(bytes, "MMidiPart");
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->getName().text(), "Old");
    ASSERT_EQ(part->getEventCount(), 1);
    EXPECT_EQ(static_cast<MMidiEvent*>(part->getEvent(0))->getData1(), 62);
    part->release();
}

TEST_F(MidiStoredFormTest, PartEventKeepsOrderTransposeAndOffset)
{
    auto* event = new MMidiPartEvent("Riff", TTimeDomain());
    event->setStart(1.0);
    event->setLength(2.0);
    event->setOffset(96.0);
    event->setZOrder(4);
    event->setTranspose(-12);
    event->getNode()->addEvent(new MMidiNote(60, 100));
    // Reading by the event's class also brings back its node, which must again be an MMidiPart and
    // not a plain part node.
    auto* back = loadObject<MMidiPartEvent>(storeObject(event), "MMidiPartEvent");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getZOrder(), 4);
    EXPECT_EQ(back->getTranspose(), -12);
    EXPECT_EQ(back->getOffset(), 96.0);
    EXPECT_EQ(back->getLength(), 2.0);
    ASSERT_NE(back->getNode(), nullptr);
    EXPECT_STREQ(back->getNode()->getClassName(), "MMidiPart");
    EXPECT_EQ(back->getNode()->getEventCount(), 1);
    // Reading sets this flag, which makes the part take over the domain of the first parent it
    // gets.
    EXPECT_TRUE(back->hasFlag(MMidiPartEvent::kAdoptsParentDomain));
    back->release();

    // What version 0 stored has no transpose.
    static const FClass partEvent0("MMidiPartEvent", MPartEvent::classRecord(), nullptr, 0, 0);
    // The version 0 record goes in front and is read first, so the transpose comes back as 0
    // although the event has -12. The order is unaffected.
    back = loadObject<MMidiPartEvent>(storeObject(event, {&partEvent0}), "MMidiPartEvent", 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTranspose(), 0);
    EXPECT_EQ(back->getZOrder(), 4);
    back->release();

    // Inside an in-memory copy the flag stays clear.
    MDataNode::setInMemoryCopyMode(true);
    back = loadObject<MMidiPartEvent>(storeObject(event), "MMidiPartEvent");
    // The mode is global, so it is cleared before the assertion: a failure that leaves the test
    // must not leave it on for later tests.
    MDataNode::setInMemoryCopyMode(false);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->hasFlag(MMidiPartEvent::kAdoptsParentDomain));
    back->release();

    // The attribute form carries order and transpose as well, here loaded into an event without
    // content.
    auto* tree = new FAttributes;
    event->saveAttributes(*tree);
    MMidiPartEvent loaded;
    loaded.loadAttributes(*tree);
    EXPECT_EQ(loaded.getZOrder(), 4);
    EXPECT_EQ(loaded.getTranspose(), -12);
    tree->release();
    event->release();
}

TEST_F(MidiStoredFormTest, AReadPartTakesItsFirstParentsDomain)
{
    auto* event = new MMidiPartEvent("Riff", TTimeDomain());
    auto* back = loadObject<MMidiPartEvent>(storeObject(event), "MMidiPartEvent");
    // The read object has a node of its own, so the stored one can go.
    event->release();
    ASSERT_NE(back, nullptr);
    auto* track = new MListNode("Track");
    const TTimeDomain samples(kDomainSamples, 48000.0);
    // The domain must be set before addEvent, because the part takes it at the moment it gets its
    // parent.
    track->setDomain(samples);
    track->addEvent(back);
    // Taking the domain clears the flag, which is why it happens once.
    EXPECT_FALSE(back->hasFlag(MMidiPartEvent::kAdoptsParentDomain));
    EXPECT_TRUE(back->getNode()->getDomain().isSameDomain(samples));
    // Later parents leave the domain alone.
    track->removeEvent(back);
    auto* other = new MListNode("Other");
    // Sets the parent directly, without a list. The new node was not given the samples domain, so
    // the part must still have it from the track.
    back->setParentNode(other);
    EXPECT_TRUE(back->getNode()->getDomain().isSameDomain(samples));
    // The parent is cleared before the nodes are released, so the part does not keep a pointer to
    // a node that may be gone.
    back->setParentNode(nullptr);
    // The reference that went to the track is the test's again after removeEvent, so it is
    // released here.
    back->release();
    other->release();
    track->release();
}

}} // namespace
} // namespace lumetra
