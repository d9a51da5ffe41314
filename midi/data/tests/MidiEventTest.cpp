// MIDI events: defaults, the value mapping of every kind, lengths of point events,
// chasing, the factories and playback messages, and both stored forms including what
// older versions stored.
#include "midi/data/MMidiEvent.h"

#include "devices/core/PMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/tests/MidiDataTestSupport.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "persistence/attributes/FAttributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Deleter for reference-counted objects: it gives up one reference instead of deleting, so an
// object that something else still holds lives on.
struct Releaser {
    void operator()(CmObject* object) const
    {
        if (object)
            object->release();
    }
};
// Takes over a reference the caller already owns and does not retain, so it suits what the
// factories and clone-like calls return. It also releases when an ASSERT leaves the test early.
template <class T>
using Held = std::unique_ptr<T, Releaser>;

// PMidiSetup::get() is one object shared by all tests, and the chase test changes its states. The
// reset after each test keeps the results independent of the order in which tests run.
class MidiEventTest : public ::testing::Test {
protected:
    void TearDown() override { PMidiSetup::resetForTesting(); }
};

TEST_F(MidiEventTest, ANewNoteHasItsDefaults)
{
    MMidiNote note(60, 100);
    EXPECT_EQ(note.getChannel(), 0);
    EXPECT_EQ(note.getStart(), -1.0);
    EXPECT_EQ(note.getLength(), 0.0);
    EXPECT_EQ(note.getData3(), 64);
    EXPECT_EQ(note.getKey(), 60);
    EXPECT_EQ(note.getVertical(), 60);
    EXPECT_EQ(note.getValue(), 100);
    EXPECT_FALSE(note.isPointEvent());
    EXPECT_TRUE(note.hasMidiData());
    EXPECT_STREQ(note.getName(), "Note");
    // A chord event uses status 0x70, which lies below the MIDI status bytes starting at 0x80. It
    // shares the note's name and its default third data byte of 64, but is not audible.
    MChordEvent chord;
    EXPECT_EQ(chord.getStatus(), 0x70);
    EXPECT_EQ(chord.getData1(), 0);
    EXPECT_EQ(chord.getData2(), 0);
    EXPECT_EQ(chord.getData3(), 64);
    EXPECT_FALSE(chord.isAudible());
    EXPECT_STREQ(chord.getName(), "Note");
}

TEST_F(MidiEventTest, KindsHaveTheirStatusNameAndValue)
{
    struct Case {
        MMidiEvent* event;
        uint8_t status;
        const char* name;
        int32_t value;
        int32_t max;
    };
    // Where the value lives depends on the kind: a program change and an aftertouch keep it in the
    // first data byte, poly pressure and controller in the second, and a pitch bend spreads it
    // over both, here 127 * 128 + 127 = 16383.
    const Case cases[] = {
        {new MMidiPolyPressure(61, 70), 0xA0, "Poly Pressure", 70, 127},
        {new MMidiController(7, 90), 0xB0, "Controller", 90, 127},
        {new MMidiProgramChange(12), 0xC0, "Program Change", 12, 127},
        {new MMidiAfterTouch(33), 0xD0, "Aftertouch", 33, 127},
        {new MMidiPitchBend(0x7F, 0x7F), 0xE0, "Pitchbend", 16383, 16383},
        {new MMidiSysex, 0xF0, "SysEx", 0, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event->getStatus(), c.status);
        EXPECT_STREQ(c.event->getName(), c.name);
        EXPECT_EQ(c.event->getValue(), c.value);
        EXPECT_EQ(c.event->getMaxValue(), c.max);
        EXPECT_TRUE(c.event->isPointEvent());
        EXPECT_TRUE(c.event->isEditable());
        c.event->setRecording(true);
        EXPECT_TRUE(c.event->isEditable()) << "recorded MIDI stays editable";
        c.event->release();
    }
    // Setting the value of a program change writes the first data byte and leaves the second at 0.
    MMidiProgramChange program(5);
    program.setValue(9);
    EXPECT_EQ(program.getData1(), 9);
    EXPECT_EQ(program.getData2(), 0);
}

TEST_F(MidiEventTest, PitchBendMapsFourteenBits)
{
    MMidiPitchBend bend;
    // The first data byte holds the low seven bits and the second the high seven: 8192 = 64 * 128
    // + 0.
    bend.setValue(8192);
    EXPECT_EQ(bend.getData1(), 0);
    EXPECT_EQ(bend.getData2(), 64);
    // The divisor is the maximum, 16383, not 16384, so the centre position comes out slightly
    // above one half while full scale is exactly 1.
    EXPECT_FLOAT_EQ(bend.getNormalizedValue(), 8192.0f / 16383.0f);
    // These values sit at the ends and at the carry between the two bytes: 127 is 127 and 0, 128
    // is 0 and 1, 16382 is 126 and 127.
    for (int32_t value : {0, 1, 127, 128, 16382, 16383}) {
        bend.setValue(value);
        EXPECT_EQ(bend.getValue(), value);
    }
    MMidiController controller(1, 127);
    EXPECT_FLOAT_EQ(controller.getNormalizedValue(), 1.0f);
}

TEST_F(MidiEventTest, ChannelKeepsItsRangeAndDataKeepsTheLowByte)
{
    MMidiNote note(60, 100);
    // Channels run from 0 to 15. Even 240, which a sysex has from its constructor, does not get
    // through setChannel.
    for (int32_t channel : {-1, 16, 240}) {
        note.setChannel(channel);
        EXPECT_EQ(note.getChannel(), 0) << channel;
    }
    note.setChannel(15);
    EXPECT_EQ(note.getChannel(), 15);
    // 0x1C8 is cut to its low byte 0xC8, which is still above 127. An event may hold such a byte;
    // the limit to seven bits is applied when a message is made from it.
    note.setData2(0x1C8);
    EXPECT_EQ(note.getData2(), 0xC8);
    note.setVertical(72);
    EXPECT_EQ(note.getData1(), 72);
}

TEST_F(MidiEventTest, QuantizeAccessorsKeepTheInitialPosition)
{
    MMidiNote note(60, 100);
    note.setStart(12.0);
    // The offsets are set after setStart, because a plain setStart clears the start offset.
    note.setInitialOffsets(1.0, 0.0);
    // The initial position is the start plus its offset, 12 + 1 = 13. Moving to 10 keeps that
    // position, so the offset becomes 3.
    note.setStartKeepingInitial(10.0);
    EXPECT_EQ(note.getStart(), 10.0);
    EXPECT_EQ(note.getInitialStartOffset(), 3.0);
    note.setLength(100.0);
    // The same rule for the length: 100 + 0 - 90 = 10.
    note.setLengthKeepingInitial(90.0);
    EXPECT_EQ(note.getInitialLengthOffset(), 10.0);
    note.setStart(5.0);
    EXPECT_EQ(note.getInitialStartOffset(), 0.0) << "a plain move forgets the quantize";
    note.setLength(4.0);
    EXPECT_EQ(note.getInitialLengthOffset(), 0.0);
}

TEST_F(MidiEventTest, PointLengthReachesTheNextEventOfTheSameKind)
{
    auto* part = new MMidiPart("Lane");
    auto add = [&](MMidiEvent* event, double start) {
        event->setStart(start);
        part->addEvent(event);
        return event;
    };
    // Events are added out of time order, at 960 and then at 10, so the lengths below depend on
    // the search going by time and not by the order of adding.
    MMidiEvent* volume = add(new MMidiController(7, 100), 0.0);
    add(new MMidiController(1, 5), 100.0);
    MMidiEvent* laterVolume = add(new MMidiController(7, 80), 480.0);
    add(new MMidiController(10, 64), 960.0);
    MMidiEvent* pressure = add(new MMidiPolyPressure(60, 1), 10.0);
    add(new MMidiPolyPressure(61, 1), 20.0);
    MMidiEvent* touch = add(new MMidiAfterTouch(1), 30.0);
    add(new MMidiNote(60, 1), 40.0);
    add(new MMidiAfterTouch(2), 50.0);

    // The controller at 100 has another number and is passed over; the next number 7 is at 480.
    EXPECT_EQ(volume->getLength(), 480.0);
    EXPECT_EQ(laterVolume->getLength(), 2147483647.0) << "controllers of other numbers do not end it";
    // The largest int32 stands for no later event of the kind. For poly pressure the key takes
    // part in the match, so key 61 does not end key 60.
    EXPECT_EQ(pressure->getLength(), 2147483647.0);
    // An aftertouch has no number to match, so values 1 and 2 are the same kind and the note at 40
    // does not count: 50 - 30 = 20.
    EXPECT_EQ(touch->getLength(), 20.0);
    EXPECT_EQ(laterVolume->previousOfSameKind(), volume);
    EXPECT_EQ(volume->previousOfSameKind(), nullptr);
    part->release();
}

TEST_F(MidiEventTest, ChasingFollowsModeAndFilter)
{
    PMidiSetup& setup = PMidiSetup::get();
    MMidiController volume(7, 1), modulation(1, 1);
    MMidiProgramChange program(3);
    MMidiNote note(60, 1);
    // Mode 1 picks a fixed set of controllers, plus program changes, and leaves notes out.
    EXPECT_TRUE(volume.isChased(1));
    EXPECT_FALSE(modulation.isChased(1));
    EXPECT_TRUE(program.isChased(1));
    EXPECT_FALSE(note.isChased(1));
    // In the MIDI standard these are bank select with its low part, volume, pan and expression.
    for (int32_t controller : {0, 32, 7, 10, 11})
        EXPECT_TRUE(MMidiController(controller, 0).isChased(1)) << controller;
    // The direct neighbours of the chased numbers, to catch a range test where single numbers are
    // meant.
    for (int32_t controller : {6, 8, 9, 12, 31, 33})
        EXPECT_FALSE(MMidiController(controller, 0).isChased(1)) << controller;
    PMidiChaseFilterSetup& chase = setup.getChaseFilters();
    // With no states set nothing is filtered, and mode 0 chases notes as well.
    chase.setChaseStates(0);
    EXPECT_TRUE(note.isChased(0));
    EXPECT_TRUE(volume.isChased(0));
    // Notes and controllers excluded.
    chase.setChaseStates(PMidiChaseFilterSetup::kDefaultChaseStates);
    ASSERT_TRUE(setup.isChaseFiltered(0x90));
    EXPECT_FALSE(note.isChased(0));
    EXPECT_TRUE(volume.isChased(0));
    // Looks for the bit that filters controllers instead of assuming its place. Each try starts
    // from the default states, so one extra bit at most is set when the loop ends.
    for (int32_t bit = 0; bit < 8 && !setup.isChaseFiltered(0xB0); ++bit)
        chase.setChaseStates(PMidiChaseFilterSetup::kDefaultChaseStates | (1 << bit));
    ASSERT_TRUE(setup.isChaseFiltered(0xB0));
    // Program changes must still be unfiltered, or the mode 1 check on program below would say
    // nothing about the controller bit.
    ASSERT_FALSE(setup.isChaseFiltered(0xC0));
    EXPECT_FALSE(volume.isChased(0));
    // The filter also wins over mode 1's own list, in which controller 7 passed above.
    EXPECT_FALSE(volume.isChased(1));
    EXPECT_TRUE(program.isChased(1));
    EXPECT_TRUE(note.isChased(2)) << "other modes chase everything";
}

TEST_F(MidiEventTest, FactoryMakesEveryKindForItsStatus)
{
    struct Case {
        int32_t status;
        const char* className;
    };
    const Case cases[] = {{0x80, "MMidiNote"},         {0x90, "MMidiNote"},       {0xA0, "MMidiPolyPressure"},
                          {0xB0, "MMidiController"},   {0xC0, "MMidiProgramChange"}, {0xD0, "MMidiAfterTouch"},
                          {0xE0, "MMidiPitchBend"},    {0xF0, "MMidiSysex"},      {0x70, "MChordEvent"}};
    for (const Case& c : cases) {
        Held<MMidiEvent> event(createMidiEventForStatus(c.status));
        ASSERT_NE(event, nullptr) << c.status;
        EXPECT_STREQ(event->getClassName(), c.className);
        EXPECT_EQ(event->getData1(), 0);
        EXPECT_EQ(event->getData2(), 0);
    }
    // The factory wants the bare kind: 0x91 and 0xB3 carry a channel in the low four bits and give
    // null. createMidiEventForMessage is the one that splits off the channel.
    for (int32_t status : {0x00, 0x7F, 0x91, 0xB3, 0xF7, 0xFF, 0x100})
        EXPECT_EQ(createMidiEventForStatus(status), nullptr) << status;
}

TEST_F(MidiEventTest, MessagesBecomeEventsAndBack)
{
    // 0x83 splits into kind 0x80 and channel 3. The release velocity 90 is dropped.
    PMidiEvent off(0x83, 60, 90);
    off.setTime(100.0);
    Held<MMidiEvent> fromOff(createMidiEventForMessage(off));
    ASSERT_NE(fromOff, nullptr);
    EXPECT_STREQ(fromOff->getClassName(), "MMidiNote");
    EXPECT_EQ(fromOff->getData2(), 0) << "a note-off is a note of velocity 0";
    EXPECT_EQ(fromOff->getChannel(), 3);
    EXPECT_EQ(fromOff->getStart(), 100.0);

    PMidiEvent on(0x95, 64, 100);
    on.setData3(40);
    on.setTime(10.0);
    on.setLength(240.0);
    Held<MMidiEvent> note(createMidiEventForMessage(on));
    EXPECT_EQ(note->getData3(), 40);
    EXPECT_EQ(note->getLength(), 240.0);
    // The way back joins kind and channel again: 0x90 with channel 5 gives 0x95.
    Held<PMidiEvent> back(createMessageForEvent(*note));
    EXPECT_EQ(back->getRawStatus(), 0x95);
    EXPECT_EQ(back->getData1(), 64);
    EXPECT_EQ(back->getData3(), 40);
    EXPECT_EQ(back->getLength(), 240.0);
    EXPECT_EQ(back->getTime(), 10.0);

    PMidiEvent chordMessage(0x72, 5, 6);
    Held<MMidiEvent> chord(createMidiEventForMessage(chordMessage));
    EXPECT_STREQ(chord->getClassName(), "MChordEvent");
    EXPECT_EQ(chord->getChannel(), 2);

    PMidiEvent clock(0xF8, 0, 0);
    EXPECT_EQ(createMidiEventForMessage(clock), nullptr);

    MMidiController controller(7, 100);
    controller.setStart(5.0);
    // The message gets length 0 and not the distance to the next event that getLength reports for
    // a point event.
    Held<PMidiEvent> message(createMessageForEvent(controller));
    EXPECT_EQ(message->getRawStatus(), 0xB0);
    EXPECT_EQ(message->getLength(), 0.0) << "only notes carry a length";
}

TEST_F(MidiEventTest, MessagesNeverCarryStatusBytesAsData)
{
    // In a MIDI stream a set top bit marks a status byte, so each data byte is masked with 0x7F:
    // 0xBC becomes 0x3C, 0x80 becomes 0 and 0xFF becomes 0x7F.
    MMidiNote note(0xBC, 0x80);
    note.setData3(0xFF);
    Held<PMidiEvent> message(createMessageForEvent(note));
    EXPECT_EQ(message->getData1(), 0x3C);
    EXPECT_EQ(message->getData2(), 0x00);
    EXPECT_EQ(message->getData3(), 0x7F);
}

TEST_F(MidiEventTest, SysexSharesItsChunkAndKeepsChannel240)
{
    const uint8_t bytes[] = {0xF0, 0x43, 0x10, 0xF7};
    auto* sysex = new MMidiSysex(bytes, 4);
    EXPECT_EQ(sysex->getChannel(), 240);
    sysex->setChannel(3);
    EXPECT_EQ(sysex->getChannel(), 3) << "setChannel treats a sysex like any event";
    PSysexChunk* chunk = sysex->getChunk();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->getRetainCount(), 1);
    // The clone shares the chunk by retaining it, but starts with the constructor's channel 240
    // and does not take over the 3 set above.
    auto* copy = static_cast<MMidiSysex*>(sysex->clone());
    EXPECT_EQ(copy->getChunk(), chunk);
    EXPECT_EQ(copy->getChannel(), 240);
    EXPECT_EQ(chunk->getRetainCount(), 2);
    // The message is the third holder, after the two events.
    Held<PMidiEvent> message(createMessageForEvent(*sysex));
    EXPECT_EQ(message->getChunk(), chunk);
    EXPECT_EQ(chunk->getRetainCount(), 3);
    Held<MMidiEvent> fromMessage(createMidiEventForMessage(*message));
    EXPECT_EQ(static_cast<MMidiSysex*>(fromMessage.get())->getChunk()->getLength(), 4);
    std::ostringstream text;
    sysex->printOn(text);
    // Status 240, channel 3 and two zero data bytes come first, then each chunk byte in decimal
    // behind a dash: 0x43 is 67, 0x10 is 16, 0xF7 is 247.
    EXPECT_NE(text.str().find("MIDI 240 3 0 0 Data -240-67-16-247"), std::string::npos) << text.str();
    EXPECT_NE(static_cast<MMidiSysex*>(fromMessage.get())->getChunk(), chunk) << "bytes of its own";
    copy->release();
    sysex->release();
    // The pointer is still valid here because message, which is destroyed at the end of the test,
    // keeps the last reference.
    EXPECT_EQ(chunk->getRetainCount(), 1) << "the message still holds it";
}

TEST_F(MidiEventTest, GlueJoinsTwoNotesIntoANewOne)
{
    auto* part = new MMidiPart("Glue");
    MContext frame(nullptr, part);
    // The note that glue is called on is the later one, so the result must depend on the start
    // times and not on which note is the receiver.
    auto* first = new MMidiNote(60, 100);
    first->setStart(480.0);
    first->setLength(100.0);
    auto* second = new MMidiNote(62, 80);
    second->setStart(240.0);
    second->setLength(100.0);
    part->addEvent(first);
    part->addEvent(second);
    Held<MEvent> glued(first->glue(frame, second));
    ASSERT_NE(glued, nullptr);
    auto* note = static_cast<MMidiNote*>(glued.get());
    EXPECT_EQ(note->getData1(), 62) << "a copy of the earlier note";
    EXPECT_EQ(note->getStart(), 240.0);
    // From the earlier start to the later end: 480 + 100 - 240 = 340. The gap between 340 and 480
    // is filled.
    EXPECT_NEAR(note->getLength(), 340.0, 1e-6);
    EXPECT_EQ(first->getLength(), 100.0);
    EXPECT_EQ(second->getStart(), 240.0);
    MMidiController controller(1, 1);
    EXPECT_EQ(first->glue(frame, &controller), nullptr);
    MChordEvent chord(1, 1);
    EXPECT_EQ(first->glue(frame, &chord), nullptr) << "only exactly a note";
    EXPECT_EQ(controller.glue(frame, first), nullptr);
    part->release();
}

}} // namespace
} // namespace lumetra
