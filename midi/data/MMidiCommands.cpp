/*
 * Carries out undoable edits of MIDI and SMF events. Most commands here work as swaps: execute
 * writes the held value into the event and keeps the one it replaced, so a second execute restores
 * the first state. They open a write section on the node, swap inside it, and announce the change
 * once it has closed. The two note commands go through a write accessor instead, which they must
 * release. An event of the wrong class clears kChanged and leaves everything as it was.
 */
#include "midi/data/MMidiCommands.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "model/MRootSection.h"
#include "model/commands/MCommandSupport.h"

namespace lumetra {

namespace {

// A null event and an event of another class both give null, so callers need one test. The
// static_cast relies on the name check: className has to name T or a class derived from it.
template <class T>
T* eventAs(MEvent* event, const char* className)
{
    return event && event->isA(className) ? static_cast<T*>(event) : nullptr;
}

// The node hears of the changed event and posts its change.
void announce(MDataNode* node, MEvent* event)
{
    // Neither pointer is tested here; callers have checked both before they get this far.
    node->eventChanged(event, true);
    node->changed(1);
}

// A null next or a command that has no event fails the cast and answers false, as does the command
// itself.
bool sameTargets(const MEventCommand* command, MCommand* next)
{
    auto* other = dynamic_cast<MEventCommand*>(next);
    return other && other != command && other->getEvent() == command->getEvent() &&
           other->getNode() == command->getNode();
}

// A null pointer or a count of zero or less gives an empty vector, so an event without data is
// kept as an empty block.
std::vector<uint8_t> copyOf(const uint8_t* bytes, int32_t count)
{
    return bytes && count > 0 ? std::vector<uint8_t>(bytes, bytes + count) : std::vector<uint8_t>();
}

} // namespace

// ---- the value swaps

void MMidiValueCommand::setTarget(MEvent* event, MDataNode* node, int32_t value)
{
    event_ = event;
    node_ = node;
    // Until execute runs this is the value to write; afterwards it is the value that was replaced.
    value_ = value;
}

// The subclass picks the field through get and set. With the event at 3 and value_ at 5, one run
// leaves the event at 5 and value_ at 3; the next run reverses that.
void MMidiValueCommand::execute()
{
    auto* event = eventAs<MMidiEvent>(event_, "MMidiEvent");
    if (!event || !node_) {
        setFlag(kChanged, false);
        return;
    }
    {
        // A player walks the project in a read section on its own thread: the event
        // changes inside the write side, and the change is posted after it.
        MRootSection section(*node_, true);
        const int32_t before = get(*event);
        set(*event, value_);
        value_ = before;
    }
    announce(node_, event_);
}

// Nothing is taken over from next. For two executed changes of one field, 60 to 62 and then 62 to
// 65, this command already holds 60, so swapping it alone returns to the start.
bool MMidiValueCommand::unite(MCommand* next) { return sameTargets(this, next); }

// Each pair below binds the shared swap to one field of the event.
int32_t MMidiChannelCommand::get(const MMidiEvent& event) const { return event.getChannel(); }
void MMidiChannelCommand::set(MMidiEvent& event, int32_t value) const { event.setChannel(value); }
int32_t MMidiData1Command::get(const MMidiEvent& event) const { return event.getData1(); }
void MMidiData1Command::set(MMidiEvent& event, int32_t value) const { event.setData1(value); }
int32_t MMidiData2Command::get(const MMidiEvent& event) const { return event.getData2(); }
void MMidiData2Command::set(MMidiEvent& event, int32_t value) const { event.setData2(value); }
int32_t MMidiData3Command::get(const MMidiEvent& event) const { return event.getData3(); }
void MMidiData3Command::set(MMidiEvent& event, int32_t value) const { event.setData3(value); }
int32_t MMidiCVerticalCommand::get(const MMidiEvent& event) const { return event.getValue(); }
void MMidiCVerticalCommand::set(MMidiEvent& event, int32_t value) const { event.setValue(value); }

void MMidiPartTransposeCommand::execute()
{
    // The target is a part event, not a MIDI event, so the swap is written out here with its own
    // 16-bit value.
    auto* part = eventAs<MMidiPartEvent>(event_, "MMidiPartEvent");
    if (!part || !node_) {
        setFlag(kChanged, false);
        return;
    }
    {
        MRootSection section(*node_, true);
        const int16_t before = part->getTranspose();
        part->setTranspose(transpose_);
        transpose_ = before;
    }
    announce(node_, event_);
}

bool MMidiPartTransposeCommand::unite(MCommand* next) { return sameTargets(this, next); }

// ---- MMidiSysexCommand

MMidiSysexCommand::MMidiSysexCommand(MEvent* sysex, MDataNode* node, PSysexChunk* chunk)
    : MEventCommand(sysex, node), chunk_(chunk)
{
    // The command holds one reference of its own for as long as chunk_ points to a chunk; null is
    // allowed.
    if (chunk_)
        chunk_->retain();
}

MMidiSysexCommand::MMidiSysexCommand(const MMidiSysexCommand& other) : MEventCommand(other), chunk_(other.chunk_)
{
    // Both copies release the chunk in their destructors, so the copy needs a reference of its
    // own.
    if (chunk_)
        chunk_->retain();
}

MMidiSysexCommand::~MMidiSysexCommand()
{
    // This may be the new chunk or the replaced one, depending on how often execute has run.
    if (chunk_)
        chunk_->release();
}

void MMidiSysexCommand::execute()
{
    auto* sysex = eventAs<MMidiSysex>(event_, "MMidiSysex");
    if (!sysex || !node_) {
        setFlag(kChanged, false);
        return;
    }
    {
        // A player may be reading the chunk it replaces.
        MRootSection section(*node_, true);
        // Retained before setChunk, which may drop the event's reference to it. This reference
        // becomes the one behind chunk_.
        PSysexChunk* before = sysex->getChunk();
        if (before)
            before->retain();
        sysex->setChunk(chunk_);
        // Given up only after the event has been handed the chunk. If old and new are the same
        // chunk, the retain above and this release cancel out.
        if (chunk_)
            chunk_->release();
        chunk_ = before;
    }
    announce(node_, event_);
}

// ---- quantize and freeze

void MNoteQuantizeCommand::execute()
{
    auto* note = eventAs<MMidiNote>(event_, "MMidiNote");
    // Requested only for a real note, so the null test below covers both a wrong event and a
    // refused accessor.
    MAccessor* accessor = note ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // The start changes while the note is out of the node, so it is never listed there under a
    // start other than the one it was inserted with. A length change leaves it in place.
    if (mode_ == kStart) {
        const double before = note->getStart();
        accessor->remove(note);
        note->setStartKeepingInitial(value_);
        accessor->insert(note);
        value_ = before;
    } else {
        const double before = note->getLength();
        // Before and after, so that both extents are redrawn.
        node_->eventChanged(note, true);
        note->setLengthKeepingInitial(value_);
        node_->eventChanged(note, true);
        value_ = before;
    }
    accessor->release();
}

void MNoteFreezeCommand::execute()
{
    auto* note = eventAs<MMidiNote>(event_, "MMidiNote");
    MAccessor* accessor = note ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    // Not a swap: a second execute in a row would save the zeros over the real offsets, hence the
    // separate undo. Offsets of 10 and -5 are saved, the note gets 0 and 0, and undo writes 10 and
    // -5 back.
    startOffset_ = note->getInitialStartOffset();
    lengthOffset_ = note->getInitialLengthOffset();
    note->setInitialOffsets(0.0, 0.0);
    accessor->release();
}

void MNoteFreezeCommand::undo()
{
    auto* note = eventAs<MMidiNote>(event_, "MMidiNote");
    MAccessor* accessor = note ? commands::writeAccessor(node_) : nullptr;
    if (!accessor)
        return;
    note->setInitialOffsets(startOffset_, lengthOffset_);
    accessor->release();
}

// ---- the meta event commands

MSmfBufferCommand::MSmfBufferCommand(MEvent* event, MDataNode* node, const uint8_t* bytes, int32_t count)
    : MEventCommand(event, node), data_(copyOf(bytes, count))
{
}

void MSmfBufferCommand::execute()
{
    auto* event = eventAs<MSmfEvent>(event_, "MSmfEvent");
    if (!event || !node_) {
        setFlag(kChanged, false);
        return;
    }
    {
        // A player may be reading the block it replaces.
        MRootSection section(*node_, true);
        // Copied before replaceData, since getData points at the block about to be replaced.
        std::vector<uint8_t> before = copyOf(event->getData(), event->getDataLength());
        // Exactly the kept block, so that undoing data given to an empty event empties it.
        event->replaceData(data_.data(), int32_t(data_.size()));
        data_ = std::move(before);
    }
    announce(node_, event_);
}

MSmfTypeCommand::MSmfTypeCommand(MEvent* event, MDataNode* node, uint8_t type, const uint8_t* bytes, int32_t count)
    : MEventCommand(event, node), type_(type), data_(copyOf(bytes, count))
{
}

void MSmfTypeCommand::execute()
{
    auto* event = eventAs<MSmfEvent>(event_, "MSmfEvent");
    if (!event || !node_) {
        setFlag(kChanged, false);
        return;
    }
    {
        // Type and data change within one section, so a reader holding the read side can't meet
        // the new type with the old bytes. Both old values are read before either setter runs.
        MRootSection section(*node_, true);
        std::vector<uint8_t> before = copyOf(event->getData(), event->getDataLength());
        const uint8_t typeBefore = event->getType();
        event->setType(type_);
        event->replaceData(data_.data(), int32_t(data_.size()));
        data_ = std::move(before);
        type_ = typeBefore;
    }
    announce(node_, event_);
}

void registerMidiCommandClasses()
{
    // The first argument is the parent's class record: MVerticalCommand for the pitch command,
    // MCommand for the others. The second makes a default instance.
    registerClass<MMidiPitchCommand>(MVerticalCommand::classRecord(), &createDefaultInstance<MMidiPitchCommand>);
    registerClass<MMidiChannelCommand>(MCommand::classRecord(), &createDefaultInstance<MMidiChannelCommand>);
    registerClass<MMidiData1Command>(MCommand::classRecord(), &createDefaultInstance<MMidiData1Command>);
    registerClass<MMidiData2Command>(MCommand::classRecord(), &createDefaultInstance<MMidiData2Command>);
    registerClass<MMidiData3Command>(MCommand::classRecord(), &createDefaultInstance<MMidiData3Command>);
    registerClass<MMidiCVerticalCommand>(MCommand::classRecord(), &createDefaultInstance<MMidiCVerticalCommand>);
    registerClass<MMidiPartTransposeCommand>(MCommand::classRecord(),
                                             &createDefaultInstance<MMidiPartTransposeCommand>);
    registerClass<MMidiSysexCommand>(MCommand::classRecord(), &createDefaultInstance<MMidiSysexCommand>);
    registerClass<MNoteQuantizeCommand>(MCommand::classRecord(), &createDefaultInstance<MNoteQuantizeCommand>);
    registerClass<MNoteFreezeCommand>(MCommand::classRecord(), &createDefaultInstance<MNoteFreezeCommand>);
    registerClass<MSmfBufferCommand>(MCommand::classRecord(), &createDefaultInstance<MSmfBufferCommand>);
    registerClass<MSmfTypeCommand>(MCommand::classRecord(), &createDefaultInstance<MSmfTypeCommand>);
}

} // namespace lumetra
