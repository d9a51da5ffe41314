/*
 * Stores and loads MIDI events, finds neighbours of the same kind in the event list, and converts
 * events to and from playback messages. write and saveAttributes put out the common fields first
 * and then call writeOwn or saveOwn for what a kind adds; read and loadAttributes mirror those
 * steps, so a change on one side needs its match on the other. isSameKind steers nextOfSameKind,
 * which in turn gives point events their length. Notes carry offsets that lead back to where a
 * quantize found them, and sysex events share reference-counted chunks.
 */
#include "midi/data/MMidiEvent.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString gNoteName{"Note"};
UTranslatedString gPolyPressureName{"Poly Pressure"};
UTranslatedString gControllerName{"Controller"};
UTranslatedString gProgramChangeName{"Program Change"};
UTranslatedString gAfterTouchName{"Aftertouch"};
UTranslatedString gPitchBendName{"Pitchbend"};
UTranslatedString gSysexName{"SysEx"};

// Compares class records by identity, so a derived class does not match: an MChordEvent is not
// taken for an MMidiNote. Null gives false, so callers may cast once this has returned true.
bool isExactly(const MEvent* event, const FClass* record) { return event && event->getClassInfo() == record; }

// Sets the value when the name is present; a missing name keeps the current one.
template <class T>
void loadInteger(FAttributes& attributes, const char* name, T& target)
{
    int64_t value;
    // The stored 64-bit integer is cut to T without a range check: 300 loaded into a uint8_t
    // arrives as 44.
    if (attributes.getInt64(name, value))
        target = T(value);
}

} // namespace

// ---- MMidiEvent

MMidiEvent::MMidiEvent(const MMidiEvent& other)
    : MEvent(other), start_(other.start_), channel_(other.channel_), data1_(other.data1_), data2_(other.data2_),
      data3_(other.data3_)
{
}

std::ostream& MMidiEvent::printOn(std::ostream& out) const
{
    MEvent::printOn(out);
    // The int casts make the uint8_t fields print as numbers instead of characters.
    return out << "MIDI " << int(getStatus()) << ' ' << int(channel_) << ' ' << int(data1_) << ' ' << int(data2_)
               << ' ';
}

bool MMidiEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The order of the puts is the stored layout that read expects: 8 + 1 + 1 + 1 + 2 = 13 bytes,
    // within the record's 16. data3 is not among the common fields; MMidiNote::writeOwn stores it.
    FByteRecord<16> fields(*stream);
    fields.putDouble(start_);
    fields.putUInt8(channel_);
    fields.putUInt8(data1_);
    fields.putUInt8(data2_);
    fields.putInt16(int16_t(getFlags() & storableFlagsMask()));
    if (!fields.writeTo(*stream))
        return false;
    if (!getAttributes().writeToStream(archive))
        return false;
    // The error state is checked last, so an error recorded in the archive fails the write even
    // when each step returned true.
    return writeOwn(archive) && archive.getError() == kArchiveNoError;
}

bool MMidiEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The values go straight into the members, so a stream that ends early leaves the event partly
    // filled; callers must go by the return value.
    if (!stream || !stream->readDouble(start_) || !stream->readUInt8(channel_) || !stream->readUInt8(data1_) ||
        !stream->readUInt8(data2_))
        return false;
    // Version 0 data has neither flags nor an attribute list, version 1 has the flags only, and
    // version 2 has both. Reading a field the stored version lacks would shift everything after
    // it.
    const int32_t version = archive.getStoredClassVersion("MMidiEvent");
    if (version >= 1) {
        int16_t flags;
        if (!stream->readInt16(flags))
            return false;
        // Stored flags are added to those already set; loading clears none.
        setFlags(uint16_t(getFlags() | uint16_t(flags)));
    }
    if (version >= 2 && !getAttributes().readFromStream(archive))
        return false;
    return readOwn(archive) && archive.getError() == kArchiveNoError;
}

bool MMidiEvent::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("Start", start_);
    // Zero values are left out. Loading keeps the current value for a missing name, so the round
    // trip relies on loading into a fresh event, whose fields start at 0.
    if (channel_)
        attributes.setInt("Channel", channel_);
    if (data1_)
        attributes.setInt("Data1", data1_);
    if (data2_)
        attributes.setInt("Data2", data2_);
    if (const uint16_t flags = getFlags() & storableFlagsMask())
        attributes.setInt("Flags", flags);
    attributes.storeAttributeList(getAttributes());
    saveOwn(attributes);
    return true;
}

bool MMidiEvent::loadAttributes(FAttributes& attributes)
{
    attributes.getDouble("Start", start_);
    loadInteger(attributes, "Channel", channel_);
    loadInteger(attributes, "Data1", data1_);
    loadInteger(attributes, "Data2", data2_);
    int64_t flags;
    if (attributes.getInt64("Flags", flags))
        setFlags(uint16_t(getFlags() | uint16_t(flags)));
    attributes.restoreAttributeList(getAttributes());
    loadOwn(attributes);
    return true;
}

double MMidiEvent::getLength() const
{
    // A point event lasts until its successor: starts of 480 and 960 give 480, and two events on
    // the same tick give 0. The result is computed at each call by walking the list, so it follows
    // edits of the neighbours.
    const MMidiEvent* next = nextOfSameKind();
    return next ? next->getStart() - start_ : kOpenLength;
}

bool MMidiEvent::isChased(int32_t mode) const
{
    const PMidiSetup& setup = PMidiSetup::get();
    switch (mode) {
    case 0:
        return !setup.isChaseFiltered(getStatus());
    case 1: {
        const uint8_t status = getStatus();
        if ((status != 0xC0 && status != 0xB0) || setup.isChaseFiltered(status))
            return false;
        if (status == 0xC0)
            return true;
        const uint8_t controller = getData1();
        // Controllers 0 and 32 are the two halves of bank select, 7 is volume, 10 pan and 11
        // expression. Others, such as sustain (64), give false in this mode.
        return controller == 0 || controller == 32 || controller == 7 || controller == 10 || controller == 11;
    }
    default:
        return true;
    }
}

void MMidiEvent::setChannel(int32_t channel)
{
    if (channel >= 0 && channel <= 15)
        channel_ = uint8_t(channel);
}

bool MMidiEvent::isSameKind(const MEvent* other) const { return isExactly(other, getClassInfo()); }

MMidiEvent* MMidiEvent::nextOfSameKind() const
{
    // A linear walk that ends at the first match; the cast holds because isSameKind accepts only
    // events of this object's own class.
    for (MEvent* event = nextEvent(); event; event = event->nextEvent())
        if (isSameKind(event))
            return static_cast<MMidiEvent*>(event);
    return nullptr;
}

MMidiEvent* MMidiEvent::previousOfSameKind() const
{
    for (MEvent* event = previousEvent(); event; event = event->previousEvent())
        if (isSameKind(event))
            return static_cast<MMidiEvent*>(event);
    return nullptr;
}

// ---- MMidiNote

MMidiNote::MMidiNote(int32_t pitch, int32_t velocity)
{
    data1_ = uint8_t(pitch);
    data2_ = uint8_t(velocity);
    // Loading leaves data3 alone when the stream is of note version 0 or the attribute is missing,
    // so this default is what such notes end up with.
    data3_ = kDefaultOffVelocity;
}

std::ostream& MMidiNote::printOn(std::ostream& out) const
{
    return MMidiEvent::printOn(out) << "L " << length_ << ' ';
}

void MMidiNote::setStart(double start)
{
    start_ = start;
    initialStartOffset_ = 0.0;
}

void MMidiNote::setLength(double length)
{
    length_ = length;
    initialLengthOffset_ = 0.0;
}

const char* MMidiNote::getName() const { return gNoteName.getText(); }

bool MMidiNote::isSameKind(const MEvent* other) const { return isExactly(other, getClassInfo()); }

MEvent* MMidiNote::glue(const MContext& context, MEvent* other)
{
    if (!isExactly(other, MMidiNote::classRecord()))
        return nullptr;
    // On equal starts this note is the one copied.
    MEvent* first = other->getStart() < getStart() ? other : this;
    // The later end wins, not the end of the later note: with 0 to 960 and 240 to 480 the result
    // still ends at 960. A gap between the two notes is covered as well.
    const double end = std::max(context.eventEndToGlobal(this), context.eventEndToGlobal(other));
    MEvent* glued = first->copy(1);
    if (glued)
        context.setEventEndFromGlobal(glued, end);
    return glued;
}

void MMidiNote::setStartKeepingInitial(double start)
{
    // Keeps start_ + initialStartOffset_ constant over any number of moves. From 490 to 480 the
    // offset becomes 10; on to 960 it becomes 10 + 480 - 960 = -470, and 960 - 470 is 490 again.
    initialStartOffset_ += start_ - start;
    start_ = start;
}

void MMidiNote::setLengthKeepingInitial(double length)
{
    // The same rule for the length: length_ + initialLengthOffset_ stays constant.
    initialLengthOffset_ += length_ - length;
    length_ = length;
}

void MMidiNote::setInitialOffsets(double startOffset, double lengthOffset)
{
    // Position and length stay as they are. To restore a note through setStart or setLength, call
    // those first, since each sets its offset to 0.
    initialStartOffset_ = startOffset;
    initialLengthOffset_ = lengthOffset;
}

bool MMidiNote::writeOwn(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // 25 bytes of the 32 are used. The stream needs no null check here because write has tested it
    // before calling.
    FByteRecord<32> fields(*stream);
    fields.putDouble(length_);
    fields.putDouble(initialStartOffset_);
    fields.putDouble(initialLengthOffset_);
    fields.putUInt8(data3_);
    return fields.writeTo(*stream);
}

bool MMidiNote::readOwn(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream->readDouble(length_) || !stream->readDouble(initialStartOffset_) ||
        !stream->readDouble(initialLengthOffset_))
        return false;
    // Version 0 notes end before the off velocity. Chord events pass through here too and depend
    // on the same MMidiNote version.
    return archive.getStoredClassVersion("MMidiNote") < 1 || stream->readUInt8(data3_);
}

void MMidiNote::saveOwn(FAttributes& attributes)
{
    attributes.setFloat("Length", length_);
    if (initialStartOffset_ != 0.0)
        attributes.setFloat("Initial Startoffset", initialStartOffset_);
    if (initialLengthOffset_ != 0.0)
        attributes.setFloat("Initial Lengthoffset", initialLengthOffset_);
    // A reader without the name keeps the default, so only another value is written:
    // an off velocity of 0 would otherwise come back as 64.
    if (data3_ != kDefaultOffVelocity)
        attributes.setInt("Data3", data3_);
}

void MMidiNote::loadOwn(FAttributes& attributes)
{
    loadInteger(attributes, "Data3", data3_);
    attributes.getDouble("Length", length_);
    attributes.getDouble("Initial Startoffset", initialStartOffset_);
    attributes.getDouble("Initial Lengthoffset", initialLengthOffset_);
}

// ---- the point kinds

MMidiPolyPressure::MMidiPolyPressure(int32_t key, int32_t pressure)
{
    data1_ = uint8_t(key);
    data2_ = uint8_t(pressure);
}

const char* MMidiPolyPressure::getName() const { return gPolyPressureName.getText(); }

bool MMidiPolyPressure::isSameKind(const MEvent* other) const
{
    return isExactly(other, getClassInfo()) && static_cast<const MMidiEvent*>(other)->getData1() == data1_;
}

MMidiController::MMidiController(int32_t controller, int32_t value)
{
    data1_ = uint8_t(controller);
    data2_ = uint8_t(value);
}

const char* MMidiController::getName() const { return gControllerName.getText(); }

bool MMidiController::isSameKind(const MEvent* other) const
{
    // Each controller number forms a lane of its own: with controller 7 at 0, 10 at 240 and 7 at
    // 480, the first event's length is 480. The channel is not compared.
    return isExactly(other, getClassInfo()) && static_cast<const MMidiEvent*>(other)->getData1() == data1_;
}

// A program change message has a single data byte, so the value sits in data1 and data2 stays 0.
MMidiProgramChange::MMidiProgramChange(int32_t program) { data1_ = uint8_t(program); }

const char* MMidiProgramChange::getName() const { return gProgramChangeName.getText(); }

MMidiAfterTouch::MMidiAfterTouch(int32_t pressure) { data1_ = uint8_t(pressure); }

const char* MMidiAfterTouch::getName() const { return gAfterTouchName.getText(); }

MMidiPitchBend::MMidiPitchBend(int32_t low, int32_t high)
{
    data1_ = uint8_t(low);
    data2_ = uint8_t(high);
}

const char* MMidiPitchBend::getName() const { return gPitchBendName.getText(); }

void MMidiPitchBend::setValue(int32_t value)
{
    // Low seven bits go to data1, the rest to data2: 10000 gives 16 and 78, and getValue returns
    // 78 * 128 + 16. The centre, 8192, gives 0 and 64.
    setData1(value & 0x7F);
    setData2(value >> 7);
}

// ---- MMidiSysex

MMidiSysex::MMidiSysex() { channel_ = kSysexChannel; }

MMidiSysex::MMidiSysex(const uint8_t* bytes, int32_t count) : MMidiSysex()
{
    // There is no retain here: the event takes over the new chunk's first reference, which the
    // destructor releases.
    chunk_ = new PSysexChunk;
    if (bytes && count > 0)
        chunk_->setData(bytes, count);
}

MMidiSysex::MMidiSysex(PSysexChunk* chunk) : MMidiSysex() { setChunk(chunk); }

MMidiSysex::MMidiSysex(const MMidiSysex& other) : MMidiEvent(other)
{
    // The base copy brings the other event's channel, which may have been changed. It is assigned
    // directly because setChannel ignores values above 15.
    channel_ = kSysexChannel;
    setChunk(other.chunk_);
}

MMidiSysex::~MMidiSysex() { setChunk(nullptr); }

std::ostream& MMidiSysex::printOn(std::ostream& out) const
{
    MMidiEvent::printOn(out) << "Data ";
    const int32_t count = chunk_ ? chunk_->getLength() : 0;
    // Each byte is printed in decimal behind a dash, so F0 7E F7 comes out as -240-126-247.
    for (int32_t i = 0; i < count; ++i)
        out << '-' << int(chunk_->getByte(i));
    return out;
}

const char* MMidiSysex::getName() const { return gSysexName.getText(); }

void MMidiSysex::setChunk(PSysexChunk* chunk)
{
    // Setting the chunk already held must leave its count unchanged.
    if (chunk == chunk_)
        return;
    if (chunk)
        chunk->retain();
    if (chunk_)
        chunk_->release();
    chunk_ = chunk;
}

bool MMidiSysex::writeOwn(FArchive& archive)
{
    if (chunk_)
        return chunk_->write(archive);
    // The stored form of an empty chunk, so that the reader's chunk reads what it expects.
    PSysexChunk empty;
    return empty.write(archive);
}

bool MMidiSysex::readOwn(FArchive& archive)
{
    // The common fields have just overwritten the channel with the stored byte, so the fixed value
    // is put back.
    channel_ = kSysexChannel;
    if (!chunk_)
        chunk_ = new PSysexChunk;
    return chunk_->read(archive);
}

void MMidiSysex::loadOwn(FAttributes&)
{
    // Runs after the Channel attribute was applied. After loading, getChunk is not null.
    channel_ = kSysexChannel;
    if (!chunk_)
        chunk_ = new PSysexChunk;
}

// ---- MChordEvent

bool MChordEvent::writeOwn(FArchive& archive)
{
    // The chord byte follows the complete note fields; readOwn depends on that order.
    return MMidiNote::writeOwn(archive) && archive.getStream()->writeInt8(chordByte_);
}

bool MChordEvent::readOwn(FArchive& archive)
{
    return MMidiNote::readOwn(archive) && archive.getStream()->readInt8(chordByte_);
}

// ---- free functions

MMidiEvent* createMidiEventForStatus(int32_t status)
{
    // The value must come without channel bits: 0x93 matches no case and gives null.
    switch (status) {
    case 0x80:
    case 0x90:
        return new MMidiNote(0, 0);
    case 0xA0:
        return new MMidiPolyPressure;
    case 0xB0:
        return new MMidiController;
    case 0xC0:
        return new MMidiProgramChange;
    case 0xD0:
        return new MMidiAfterTouch;
    case 0xE0:
        return new MMidiPitchBend;
    case 0xF0:
        return new MMidiSysex;
    case 0x70:
        return new MChordEvent;
    default:
        return nullptr;
    }
}

MMidiEvent* createMidiEventForMessage(const PMidiEvent& message)
{
    const uint8_t status = message.getStatus();
    if (status == 0xF0) {
        // The event gets bytes of its own, gathered over the message's chunk chain.
        std::vector<uint8_t> bytes;
        if (const PSysexChunk* chunk = message.getChunk()) {
            bytes.resize(size_t(chunk->getLength()));
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = chunk->getByte(int32_t(i));
        }
        // With no bytes, data() may be null; the constructor accepts that and leaves its chunk
        // empty.
        auto* sysex = new MMidiSysex(bytes.data(), int32_t(bytes.size()));
        sysex->setStart(message.getTime());
        return sysex;
    }
    MMidiEvent* event = nullptr;
    switch (status) {
    case 0x70:
        event = new MChordEvent(message.getData1(), message.getData2());
        break;
    case 0x80:
        event = new MMidiNote(message.getData1(), 0);
        break;
    case 0x90:
        // Only this case takes over data3; notes from 0x80 and chord events keep the default off
        // velocity of 64.
        event = new MMidiNote(message.getData1(), message.getData2());
        event->setData3(message.getData3());
        break;
    default:
        event = createMidiEventForStatus(status);
        if (!event)
            return nullptr;
        event->setData1(message.getData1());
        event->setData2(message.getData2());
        break;
    }
    event->setChannel(message.getChannel());
    event->setStart(message.getTime());
    event->setLength(message.getLength());
    return event;
}

PMidiEvent* createMessageForEvent(const MMidiEvent& event)
{
    const uint8_t status = event.getStatus();
    if (status == 0xF0) {
        // The cast relies on MMidiSysex being the only kind whose getStatus returns 0xF0.
        auto* sysex = new PSysexEvent(static_cast<const MMidiSysex&>(event).getChunk());
        sysex->setTime(event.getStart());
        return sysex;
    }
    // Status and channel share one byte: 0x90 on channel 3 becomes 0x93. A data byte of 200 goes
    // out as 72.
    auto* message =
        new PMidiEvent(uint8_t(status | (event.getChannel() & 0x0F)), event.getData1() & 0x7F, event.getData2() & 0x7F);
    message->setTime(event.getStart());
    // Point kinds send no length; theirs is only the distance to the next event, or kOpenLength.
    if (status == 0x90 || status == 0x70) {
        message->setData3(event.getData3() & 0x7F);
        message->setLength(event.getLength());
    }
    return message;
}

void registerMidiEventKinds()
{
    // MMidiEvent is abstract, so it has no factory. The version given here must rise together with
    // a new branch in read whenever the common stream layout grows.
    registerClass<MMidiEvent>(MEvent::classRecord(), nullptr, MMidiEvent::kClassVersion);
    registerClass<MMidiNote>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiNote>, MMidiNote::kClassVersion);
    registerClass<MMidiPolyPressure>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiPolyPressure>);
    registerClass<MMidiController>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiController>);
    registerClass<MMidiProgramChange>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiProgramChange>);
    registerClass<MMidiAfterTouch>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiAfterTouch>);
    registerClass<MMidiPitchBend>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiPitchBend>);
    registerClass<MMidiSysex>(MMidiEvent::classRecord(), &createDefaultInstance<MMidiSysex>);
    registerClass<MChordEvent>(MMidiNote::classRecord(), &createDefaultInstance<MChordEvent>);
}

} // namespace lumetra
