// The MIDI edit commands: value swaps and their uniting, quantize and freeze with the
// initial offsets, the part transpose, the sysex chunk and the meta event data.
#include "midi/data/MMidiCommands.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "model/tests/EditFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Events are added to the fixture's node directly, not through commands, so they leave no undo
// steps and undoSteps counts only what a test performs.
class MidiCommandTest : public test::EditFixture {
protected:
    // Sets the start before adding, because the node keeps its events in order of start. Returns
    // the event in its own type, so a test can go on using it; the tests do not release it
    // afterwards.
    template <class T>
    T* add(T* event, double start)
    {
        event->setStart(start);
        EXPECT_TRUE(node->addEvent(event));
        return event;
    }
    int32_t undoSteps() { return history().countUndoActions(); }
};

TEST_F(MidiCommandTest, ValueCommandsSwapAndUndo)
{
    // One row per command. The event and command are built by functions, because the command needs
    // the event and the fixture's node, which exist only once the row runs. `after` must hold
    // after both perform and redo, `before` after undo.
    struct Case {
        const char* what;
        std::function<MMidiEvent*()> make;
        std::function<MCommand*(MMidiEvent*, MDataNode*)> command;
        std::function<int32_t(MMidiEvent*)> read;
        int32_t before;
        int32_t after;
    };
    // A channel of 16 is outside 0..15 and has to read as 0. A new note's third data byte starts
    // at 64. The bend made from 0 and 64 reads 64 * 128 + 0 = 8192, and its highest value is 127 *
    // 128 + 127 = 16383.
    const Case cases[] = {
        {"pitch", [] { return new MMidiNote(60, 100); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiPitchCommand(e, n, 67); },
         [](MMidiEvent* e) { return int32_t(e->getData1()); }, 60, 67},
        {"channel", [] { return new MMidiNote(60, 100); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiChannelCommand(e, n, 15); },
         [](MMidiEvent* e) { return int32_t(e->getChannel()); }, 0, 15},
        {"channel out of range", [] { return new MMidiNote(60, 100); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiChannelCommand(e, n, 16); },
         [](MMidiEvent* e) { return int32_t(e->getChannel()); }, 0, 0},
        {"data1", [] { return new MMidiController(7, 100); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiData1Command(e, n, 10); },
         [](MMidiEvent* e) { return int32_t(e->getData1()); }, 7, 10},
        {"data2", [] { return new MMidiNote(60, 100); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiData2Command(e, n, 1); },
         [](MMidiEvent* e) { return int32_t(e->getData2()); }, 100, 1},
        {"data3", [] { return new MMidiNote(60, 100); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiData3Command(e, n, 0); },
         [](MMidiEvent* e) { return int32_t(e->getData3()); }, 64, 0},
        {"lane value of a bend", [] { return new MMidiPitchBend(0, 64); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiCVerticalCommand(e, n, 16383); },
         [](MMidiEvent* e) { return e->getValue(); }, 8192, 16383},
        {"lane value of a program", [] { return new MMidiProgramChange(4); },
         [](MMidiEvent* e, MDataNode* n) { return new MMidiCVerticalCommand(e, n, 0); },
         [](MMidiEvent* e) { return int32_t(e->getData1()); }, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MMidiEvent* event = add(c.make(), 10.0);
        MCommand* command = c.command(event, node);
        EXPECT_TRUE(command->perform("Change", root));
        EXPECT_EQ(c.read(event), c.after);
        history().undo();
        EXPECT_EQ(c.read(event), c.before);
        history().redo();
        EXPECT_EQ(c.read(event), c.after);
        command->release();
        // Clears the steps of this row, so the next row's undo and redo meet only its own command.
        history().clear();
    }
}

TEST_F(MidiCommandTest, ChangesOfOneEventUniteIntoOneUndoStep)
{
    MMidiNote* note = add(new MMidiNote(60, 100), 0.0);
    MMidiNote* other = add(new MMidiNote(62, 100), 10.0);
    auto* first = new MMidiData2Command(note, node, 90);
    auto* second = new MMidiData2Command(note, node, 80);
    auto* elsewhere = new MMidiData2Command(other, node, 70);
    auto* channel = new MMidiChannelCommand(note, node, 3);
    // Uniting needs the same class and the same event, and a command does not unite with itself.
    // These calls come before any perform, so the answer does not depend on a command having run.
    EXPECT_TRUE(first->unite(second));
    EXPECT_FALSE(first->unite(elsewhere));
    EXPECT_FALSE(first->unite(first));
    EXPECT_TRUE(first->perform("Velocity", root));
    EXPECT_TRUE(second->perform("Velocity", root));
    EXPECT_EQ(note->getData2(), 80);
    // The second velocity change joined the first in the history: 100 to 90 to 80 is one step.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_TRUE(channel->perform("Channel", root));
    EXPECT_EQ(undoSteps(), 2) << "another class stays a step of its own";
    // The first undo takes back the channel, the second both velocity changes at once.
    history().undo();
    history().undo();
    EXPECT_EQ(note->getData2(), 100) << "the velocity from before the first change";
    EXPECT_EQ(note->getChannel(), 0);
    // The element type is spelled out because the commands have different classes, from which a
    // plain braced list could not deduce one.
    for (MCommand* c : std::initializer_list<MCommand*>{first, second, elsewhere, channel})
        c->release();
}

TEST_F(MidiCommandTest, QuantizeKeepsTheInitialOffsetsAndUndoRestoresThem)
{
    // The note starts behind the other one, 500 against 490, so moving it to 480 has to change the
    // order of events in the node as well.
    MMidiNote* note = add(new MMidiNote(60, 100), 500.0);
    note->setLength(100.0);
    add(new MMidiNote(62, 100), 490.0);
    auto* quantize = new MNoteQuantizeCommand(note, node, 480.0, MNoteQuantizeCommand::kStart);
    EXPECT_TRUE(quantize->perform("Quantize", root));
    EXPECT_EQ(note->getStart(), 480.0);
    // The offset is the old value less the new one: 500 - 480 = 20. For the length below, 100 -
    // 120 = -20.
    EXPECT_EQ(note->getInitialStartOffset(), 20.0);
    EXPECT_EQ(node->getEvent(0), note) << "the note moved ahead of the other";
    auto* length = new MNoteQuantizeCommand(note, node, 120.0, MNoteQuantizeCommand::kLength);
    // Same class and same note, yet they stay apart, so start and length can be undone one by one.
    EXPECT_FALSE(quantize->unite(length));
    EXPECT_TRUE(length->perform("Quantize", root));
    EXPECT_EQ(note->getLength(), 120.0);
    EXPECT_EQ(note->getInitialLengthOffset(), -20.0);
    EXPECT_EQ(undoSteps(), 2) << "quantize steps never unite";

    // Freezing accepts the quantized position: both offsets go to 0 while start and length stay.
    // Undo has to bring back both offsets, 20 and -20.
    auto* freeze = new MNoteFreezeCommand(note, node);
    EXPECT_TRUE(freeze->perform("Freeze", root));
    EXPECT_EQ(note->getInitialStartOffset(), 0.0);
    EXPECT_EQ(note->getInitialLengthOffset(), 0.0);
    EXPECT_EQ(note->getStart(), 480.0);
    history().undo();
    EXPECT_EQ(note->getInitialStartOffset(), 20.0);
    EXPECT_EQ(note->getInitialLengthOffset(), -20.0);

    // The freeze is already undone, so these two take back the length and then the start.
    history().undo();
    history().undo();
    EXPECT_EQ(note->getStart(), 500.0);
    EXPECT_EQ(note->getLength(), 100.0);
    EXPECT_EQ(note->getInitialStartOffset(), 0.0);
    EXPECT_EQ(note->getInitialLengthOffset(), 0.0);
    // Undo also restores the order: at 500 the note is behind the one at 490 again.
    EXPECT_EQ(node->getEvent(1), note);
    for (MCommand* c : std::initializer_list<MCommand*>{quantize, length, freeze})
        c->release();
}

TEST_F(MidiCommandTest, WithoutAnAccessorNothingChangesAndNothingIsRecorded)
{
    auto* bare = new MDataNode("No accessor");
    // Lives on the stack and is never added to a node, so it is not released.
    MMidiNote note(60, 100);
    note.setStart(500.0);
    auto* quantize = new MNoteQuantizeCommand(&note, bare, 480.0, MNoteQuantizeCommand::kStart);
    auto* freeze = new MNoteFreezeCommand(&note, bare);
    // Offsets other than 0 make a freeze that ran by mistake visible, as it would set them to 0.
    note.setInitialOffsets(5.0, 6.0);
    for (MCommand* command : std::initializer_list<MCommand*>{quantize, freeze}) {
        EXPECT_FALSE(command->perform("Quantize", root));
        EXPECT_FALSE(command->hasFlag(MCommand::kChanged));
    }
    EXPECT_EQ(note.getStart(), 500.0);
    EXPECT_EQ(note.getInitialStartOffset(), 5.0);
    EXPECT_EQ(undoSteps(), 0);
    // Here the node does have an accessor, so the refusal comes from the event, which is a
    // controller and not a note.
    auto* notANote = new MNoteQuantizeCommand(add(new MMidiController(1, 1), 0.0), node, 1.0, 0);
    EXPECT_FALSE(notANote->perform("Quantize", root));
    for (MCommand* c : std::initializer_list<MCommand*>{quantize, freeze, notANote})
        c->release();
    // The commands were made with this node, so they are released before it.
    bare->release();
}

TEST_F(MidiCommandTest, TransposeSwapsThePartsValue)
{
    auto* part = new MMidiPartEvent("Riff", TTimeDomain());
    part->setLength(10.0);
    ASSERT_TRUE(node->addEvent(part));
    auto* command = new MMidiPartTransposeCommand(part, node, 12);
    // Runs execute and undo directly, without the history. Each swaps the part's value with the
    // one in the command, so after undo the part is back at 0.
    command->execute();
    EXPECT_EQ(part->getTranspose(), 12);
    command->undo();
    EXPECT_EQ(part->getTranspose(), 0);
    auto* next = new MMidiPartTransposeCommand(part, node, 5);
    EXPECT_TRUE(command->unite(next));
    MMidiNote note(1, 1);
    // A note has no part transpose. Execute has to leave it alone and clear kChanged, the flag
    // that marks a command as having something to undo.
    auto* wrong = new MMidiPartTransposeCommand(&note, node, 5);
    wrong->execute();
    EXPECT_FALSE(wrong->hasFlag(MCommand::kChanged));
    for (MCommand* c : std::initializer_list<MCommand*>{command, next, wrong})
        c->release();
}

TEST_F(MidiCommandTest, SysexCommandSwapsChunksAndHoldsItsOwn)
{
    // The chunks differ in length as well as content, 3 bytes against 4.
    const uint8_t oldBytes[] = {0xF0, 0x01, 0xF7};
    const uint8_t newBytes[] = {0xF0, 0x02, 0x03, 0xF7};
    MMidiSysex* sysex = add(new MMidiSysex(oldBytes, 3), 0.0);
    // Kept as a plain pointer without a reference of its own. It stays valid after the swap
    // because the command then holds the old chunk.
    PSysexChunk* before = sysex->getChunk();
    auto* replacement = new PSysexChunk;
    replacement->setData(newBytes, 4);
    auto* command = new MMidiSysexCommand(sysex, node, replacement);
    // Gives up the test's own reference; from here the command keeps the chunk alive, which the
    // count of 2 below relies on.
    replacement->release();
    auto* copy = static_cast<MMidiSysexCommand*>(command->clone());
    EXPECT_EQ(replacement->getRetainCount(), 2) << "held by the command and its copy";
    EXPECT_FALSE(command->unite(copy));
    EXPECT_TRUE(command->perform("SysEx", root));
    EXPECT_EQ(sysex->getChunk(), replacement);
    EXPECT_EQ(command->getStoredChunk(), before);
    // The event let go of its old chunk in the swap, leaving the command as the only holder.
    EXPECT_EQ(before->getRetainCount(), 1);
    history().undo();
    EXPECT_EQ(sysex->getChunk(), before);
    // After undo the event no longer holds the replacement, so the command and its copy are again
    // the two holders.
    EXPECT_EQ(replacement->getRetainCount(), 2);
    copy->release();
    history().clear();
    command->release();
}

TEST_F(MidiCommandTest, MetaEventCommandsRestoreTypeAndDataExactly)
{
    const uint8_t text[] = {'V', 'e', 'r', 's', 'e'};
    // Starts without data, so undoing the text has to lead back to a length of 0 and not to an
    // empty text of some other length.
    auto* meta = add(new MSmfEvent(0x06, nullptr, 0, 0), 0.0);
    auto* buffer = new MSmfBufferCommand(meta, node, text, 5);
    EXPECT_TRUE(buffer->perform("Text", root));
    EXPECT_EQ(meta->getDataLength(), 5);
    history().undo();
    EXPECT_EQ(meta->getDataLength(), 0) << "the event had no data before";
    history().redo();

    const uint8_t key[] = {0xFD, 0x01};
    // Type and data change in one command: five bytes become two, and a single undo brings back
    // the old type together with all five.
    auto* type = new MSmfTypeCommand(meta, node, 0x59, key, 2);
    EXPECT_TRUE(type->perform("Type", root));
    EXPECT_EQ(meta->getType(), 0x59);
    ASSERT_EQ(meta->getDataLength(), 2);
    // A byte above 0x7F has to read back as 253 and not as a negative number.
    EXPECT_EQ(meta->getData()[0], 0xFD);
    history().undo();
    EXPECT_EQ(meta->getType(), 0x06);
    ASSERT_EQ(meta->getDataLength(), 5);
    EXPECT_EQ(meta->getData()[4], 'e');
    // After undo the command holds the new type again, ready for a redo.
    EXPECT_EQ(type->getStoredType(), 0x59);
    buffer->release();
    type->release();
}

TEST_F(MidiCommandTest, EveryCommandCanBeMadeByName)
{
    for (const char* name :
         {"MMidiPitchCommand", "MMidiChannelCommand", "MMidiData1Command", "MMidiData2Command", "MMidiData3Command",
          "MMidiCVerticalCommand", "MMidiSysexCommand", "MNoteQuantizeCommand", "MNoteFreezeCommand",
          "MMidiPartTransposeCommand", "MSmfBufferCommand", "MSmfTypeCommand"}) {
        // Looks each class up by its name, so a command that is not registered under exactly that
        // name fails here.
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isA("MCommand"));
        auto* command = static_cast<MCommand*>(made);
        EXPECT_TRUE(command->hasFlag(MCommand::kChanged)) << "reversible when made";
        // A command made this way has been given no event or node, and execute has to cope with
        // that. It clears the flag that was set when the command was made.
        command->execute(); // empty: changes nothing and is not kept
        EXPECT_FALSE(command->hasFlag(MCommand::kChanged)) << name;
        made->release();
    }
}

}} // namespace
} // namespace lumetra
