/*
 * Reads and writes integer values in the bits of a MIDI message, and stores the slots that say
 * where those bits lie. Plain slots map value bits to positions in one message; pair and alias
 * slots need a combined message and pass its halves to inner slots; a condition tests what its
 * slot reads. Slots share inner slots by counted reference, so retain and release must stay
 * balanced through construction, copying, loading and destruction. Loaders parse into locals and
 * assign the fields afterwards, so a load that stops partway leaves the slot unchanged.
 */
#include "midi/devicemanager/MidiValue.h"

#include <algorithm>
#include <limits>
#include <string>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "midi/devicemanager/MidiMessage.h"

namespace lumetra {

namespace {

// A stored slot that refers back to one being read would make a cycle, which every use
// of the slot would follow for ever: refused.
template <class T>
T* readSlot(FArchive& archive, const char* className)
{
    // The archive hands over a reference here. On success it passes to the caller, who must
    // release it; on refusal it is given back below.
    CmObject* object = archive.readSharedObject(className);
    auto* slot = dynamic_cast<T*>(object);
    if (slot && archive.isBeingRead(slot)) {
        archive.noteFailure("a value slot holds itself");
        slot = nullptr;
    }
    // object still points at what was read after slot was cleared, so a wrong type and a cycle
    // both give their reference back.
    if (!slot && object)
        object->release();
    return slot;
}

// Takes over the caller's reference without retaining, so a lent object has to be retained first,
// as loadPair does. Passing the object already held works, because the caller's reference outlasts
// the release of the old one.
void replace(MidiValue*& field, MidiValue* value)
{
    if (field)
        field->release();
    field = value;
}

// The byte of a bit position, or -1 when the position is below 1 or outside the message.
int64_t byteOfPosition(int32_t position, uint32_t length)
{
    // With a length of 3, position 23 gives byte 2 and passes, while position 24 gives byte 3 and
    // fails.
    if (position < 1 || uint32_t(position / 8) >= length)
        return -1;
    return position / 8;
}

const MidiCombinedKnownMessage* asCombined(const MidiMessage& message)
{
    // Null when the message is not a combined one; the callers turn that into a false result.
    return dynamic_cast<const MidiCombinedKnownMessage*>(&message);
}

} // namespace

int64_t midiBitMask(int32_t bits)
{
    if (bits <= 0)
        return 0;
    // A shift by 63 would reach the sign bit, so 63 bits and more give the largest int64_t. Below
    // that, 7 gives 127 and 14 gives 16383.
    if (bits >= 63)
        return std::numeric_limits<int64_t>::max();
    return (int64_t(1) << bits) - 1;
}

bool MidiValue::setMessageByte(MidiMessage& message, uint32_t index, uint8_t value)
{
    return message.setByte(index, value);
}

// Compares where the bits lie, not class, flags or tag, so slots of different classes can match:
// byte 1 seen from offset 2 puts value bit 0 at 15 + 16 = 31, the same as byte 3 taken directly.
// Both sides are asked about compatibility because either class may override the answer.
bool MidiSimpleMessageValue::hasSameBits(const MidiSimpleMessageValue& other) const
{
    if (this == &other)
        return true;
    if (!isCompatible(other) || !other.isCompatible(*this) || getBitCount() != other.getBitCount())
        return false;
    for (int32_t i = 0; i < getBitCount(); ++i)
        if (getBitPosition(i) != other.getBitPosition(i))
            return false;
    return true;
}

// ---- general

MidiGeneralValue::MidiGeneralValue(const int32_t* positions, int32_t count, int32_t flags, int32_t tag)
    : MidiSimpleMessageValue(flags, tag)
{
    // With the count forced to 0 the copy below moves nothing, so null positions are not followed.
    if (!positions || count < 0 || count > kMaxBits)
        count = 0;
    count_ = int8_t(count);
    std::copy(positions, positions + count, positions_.begin());
}

int32_t MidiGeneralValue::getBitPosition(int32_t index) const
{
    return index >= 0 && index < count_ ? positions_[size_t(index)] : -1;
}

// Collects the value one bit at a time: entry i of the list names the message bit that becomes
// value bit i. With positions 15 and 14 and byte 1 holding 0x02, position 15 is clear and position
// 14 is set, so the value is 2. A position outside the message fails the read and leaves out at 0.
bool MidiGeneralValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    if (count_ <= 0)
        return false;
    uint64_t value = 0;
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t position = positions_[size_t(i)];
        const int64_t byte = byteOfPosition(position, message.getLength());
        if (byte < 0)
            return false;
        // Positions count from the top bit of each byte: a remainder of 0 tests 0x80 and a
        // remainder of 7 tests 0x01.
        if (message.getByte(uint32_t(byte)) & (0x80 >> (position % 8)))
            value |= uint64_t(1) << i;
    }
    // Up to 64 bits are gathered but only the low 32 fit. Going through uint32_t keeps their
    // pattern, so 32 set bits come out as -1.
    out = int32_t(uint32_t(value));
    return true;
}

bool MidiGeneralValue::writeTo(MidiMessage& message, int32_t value) const
{
    // Only the upper bound is checked. A negative value passes and is sign-extended to 64 bits, so
    // -1 sets each listed bit.
    if (count_ < 1 || value > getMax())
        return false;
    const uint64_t bits = uint64_t(int64_t(value));
    for (int32_t i = 0; i < count_; ++i) {
        const int32_t position = positions_[size_t(i)];
        const int64_t byte = byteOfPosition(position, message.getLength());
        if (byte < 0)
            return false;
        const uint8_t bit = uint8_t(0x80 >> (position % 8));
        // The bit is cleared first and set again only if the value has it, which keeps its
        // neighbours. The byte is fetched afresh in each round because an earlier round may have
        // changed it.
        uint8_t b = uint8_t(message.getByte(uint32_t(byte)) & ~bit);
        if ((bits >> i) & 1)
            b |= bit;
        if (!message.setByte(uint32_t(byte), b))
            return false;
    }
    return true;
}

// The leading 0 is the version number that read takes first. The order and widths of the fields
// have to match read, with the count as a single byte.
bool MidiGeneralValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // All 64 positions, always.
    return stream && stream->writeInt32(0) && stream->writeInt32(flags_) && stream->writeInt32(tag_) &&
           stream->writeInt8(count_) && stream->writeInt32Array(positions_.data(), kMaxBits);
}

bool MidiGeneralValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, flags = 0, tag = 0;
    int8_t count = 0;
    std::array<int32_t, kMaxBits> positions{};
    if (!stream || !stream->readInt32(version) || !stream->readInt32(flags) || !stream->readInt32(tag) ||
        !stream->readInt8(count) || !stream->readInt32Array(positions.data(), kMaxBits))
        return false;
    // The count bounds the loops over positions_, so a stored count above 64 would run past the
    // array.
    if (count < 0 || count > kMaxBits) {
        archive.noteFailure("the bit count " + std::to_string(count) + " is outside 0 to 64");
        return false;
    }
    flags_ = flags;
    tag_ = tag;
    count_ = count;
    positions_ = positions;
    return true;
}

// ---- simple

MidiSimpleValue::MidiSimpleValue(int8_t bits, int8_t bitsPerByte, int32_t flags, int32_t tag, int32_t byte0,
                                 int32_t byte1, int32_t byte2, int32_t byte3)
    : MidiSimpleMessageValue(flags, tag), bits_(bits), bitsPerByte_(bitsPerByte),
      bytePositions_{byte0, byte1, byte2, byte3}
{
}

// Value bit index falls in byte group index / bitsPerByte_, at bit index % bitsPerByte_ from the
// low end. With 7 bits per byte and bytes 1 and 2, index 8 is bit 1 of the second group: 2 * 8 + 7
// - 1 = 22.
int32_t MidiSimpleValue::getBitPosition(int32_t index) const
{
    if (!usable() || index < 0 || index >= bits_ || index / bitsPerByte_ >= 4)
        return -1;
    return bytePositions_[size_t(index / bitsPerByte_)] * 8 + 7 - index % bitsPerByte_;
}

// Joins the low bits of the listed bytes, lowest group first. With 7 bits per byte and bytes 1 and
// 2 holding 5 and 1, the value is 5 + (1 << 7) = 133. The first negative position ends the list; a
// position at or past the message length fails the read and leaves out at 0.
bool MidiSimpleValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    if (!usable())
        return false;
    const int64_t mask = midiBitMask(bitsPerByte_);
    int64_t value = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t position = bytePositions_[size_t(k)];
        if (int64_t(position) >= int64_t(message.getLength()))
            return false;
        if (position < 0)
            break;
        value |= (int64_t(message.getByte(uint32_t(position))) & mask) << (k * bitsPerByte_);
    }
    // Four groups of 8 bits fill all 32, so the top group can make the result negative.
    out = int32_t(uint32_t(uint64_t(value)));
    return true;
}

// Splits the value the way readFrom joins it: with 14 bits in bytes 1 and 2, 8192 puts 0 into byte
// 1 and 8192 >> 7 = 64 into byte 2. The limit follows from bits_, here 16383.
bool MidiSimpleValue::writeTo(MidiMessage& message, int32_t value) const
{
    if (!usable() || value > getMax())
        return false;
    const int64_t mask = midiBitMask(bitsPerByte_);
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t position = bytePositions_[size_t(k)];
        if (position < 0)
            continue;
        if (int64_t(position) >= int64_t(message.getLength()))
            return false;
        const int64_t byte = message.getByte(uint32_t(position));
        const int64_t part = (int64_t(value) >> (k * bitsPerByte_)) & mask;
        // Bits above the group keep their state: with 4 bits per byte, writing 5 into 0x93 gives
        // 0x95.
        if (!message.setByte(uint32_t(position), uint8_t((byte & ~mask) | part)))
            return false;
    }
    return true;
}

bool MidiSimpleValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(0) && stream->writeInt32(flags_) && stream->writeInt32(tag_) &&
           stream->writeInt8(bits_) && stream->writeInt8(bitsPerByte_) &&
           stream->writeInt32Array(bytePositions_.data(), 4);
}

bool MidiSimpleValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, flags = 0, tag = 0;
    int8_t bits = 0, bitsPerByte = 0;
    std::array<int32_t, 4> positions{};
    if (!stream || !stream->readInt32(version) || !stream->readInt32(flags) || !stream->readInt32(tag) ||
        !stream->readInt8(bits) || !stream->readInt8(bitsPerByte) || !stream->readInt32Array(positions.data(), 4))
        return false;
    // usable() asks for the same range at each use; refusing a bad width here lets the archive
    // report it.
    if (bitsPerByte < 1 || bitsPerByte > 8) {
        archive.noteFailure("the bits per byte " + std::to_string(bitsPerByte) + " are outside 1 to 8");
        return false;
    }
    flags_ = flags;
    tag_ = tag;
    bits_ = bits;
    bitsPerByte_ = bitsPerByte;
    bytePositions_ = positions;
    // A failure the archive has already noted counts too, even when this slot's own data read
    // well.
    return archive.getError() == kArchiveNoError;
}

bool MidiSimpleValue::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Type", flags_);
    attributes.setInt("Tag", tag_);
    attributes.setInt("Bits", bits_);
    attributes.setInt("BitsPerByte", bitsPerByte_);
    // The four positions go out in order, -1 entries included, because loadAttributes fills its
    // array in order of arrival.
    for (const int32_t position : bytePositions_)
        attributes.appendInt("Pos", position);
    return true;
}

bool MidiSimpleValue::loadAttributes(FAttributes& attributes)
{
    int32_t flags = 0, tag = kMidiNoTag;
    int8_t bits = 0, bitsPerByte = 0;
    attributes.getInt32("Type", flags);
    attributes.getInt32("Tag", tag);
    attributes.getInt8("Bits", bits);
    attributes.getInt8("BitsPerByte", bitsPerByte);
    // The start value 0 is refused as well, so a width has to come from the attributes.
    if (bitsPerByte < 1 || bitsPerByte > 8)
        return false;
    // Entries start as -1, meaning no byte, so a list shorter than four leaves the rest unused.
    std::array<int32_t, 4> positions{-1, -1, -1, -1};
    int64_t position = 0;
    for (size_t k = 0; k < positions.size() && attributes.getNextInt("Pos", position); ++k)
        positions[k] = int32_t(position);
    flags_ = flags;
    tag_ = tag;
    bits_ = bits;
    bitsPerByte_ = bitsPerByte;
    bytePositions_ = positions;
    return true;
}

// ---- offset position

MidiOffsetPositionValue::MidiOffsetPositionValue(int32_t offset, MidiSimpleMessageValue* inner)
    : offset_(offset), inner_(inner)
{
    // The slot adds a reference of its own; the caller still has to release the one it came with.
    if (inner_)
        inner_->retain();
}

// The copy shares the inner slot instead of cloning it, so a change to that slot shows through
// both.
MidiOffsetPositionValue::MidiOffsetPositionValue(const MidiOffsetPositionValue& other)
    : MidiSimpleMessageValue(other), offset_(other.offset_), inner_(other.inner_)
{
    if (inner_)
        inner_->retain();
}

MidiOffsetPositionValue::~MidiOffsetPositionValue()
{
    if (inner_)
        inner_->release();
}

// Moves the inner position by whole bytes: inner position 15 with offset 2 gives 15 + 16 = 31. The
// sum is made in 64 bits so a large offset cannot overflow it.
int32_t MidiOffsetPositionValue::getBitPosition(int32_t index) const
{
    if (!inner_ || index < 0 || index >= getBitCount())
        return -1;
    const int32_t position = inner_->getBitPosition(index);
    const int64_t moved = int64_t(position) + 8 * int64_t(offset_);
    // The inner position is tested on its own, since an inner -1 with offset 2 would otherwise
    // come out as 15 and look like a real bit.
    if (position < 1 || moved > std::numeric_limits<int32_t>::max() || moved < 0)
        return -1;
    return int32_t(moved);
}

bool MidiOffsetPositionValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    if (!inner_ || offset_ < 0)
        return false;
    // The view is built on a non-const message, so the const one is cloned first. Each read
    // therefore costs a copy of the message.
    auto* copy = static_cast<MidiMessage*>(message.clone());
    if (!copy)
        return false;
    auto* view = new MidiOffsetKnownMessage(copy, uint32_t(offset_));
    // From here on the copy lives only by the reference the view holds.
    copy->release();
    const bool ok = inner_->readFrom(*view, out);
    view->release();
    return ok;
}

bool MidiOffsetPositionValue::writeTo(MidiMessage& message, int32_t value) const
{
    if (!inner_ || offset_ < 0)
        return false;
    // No clone here: the view wraps the caller's message, so what the inner slot writes reaches
    // it. At offset 2 the inner slot's byte 1 is byte 3 of the message.
    auto* view = new MidiOffsetKnownMessage(&message, uint32_t(offset_));
    const bool ok = inner_->writeTo(*view, value);
    view->release();
    return ok;
}

bool MidiOffsetPositionValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Flags and tag are not stored, since getFlags and getTag ask the inner slot.
    return stream && inner_ && offset_ >= 0 && stream->writeInt32(0) && stream->writeUInt32(uint32_t(offset_)) &&
           archive.writeSharedObject(inner_);
}

bool MidiOffsetPositionValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0;
    uint32_t offset = 0;
    if (!stream || !stream->readInt32(version) || !stream->readUInt32(offset))
        return false;
    // The offset is stored unsigned but held as int32_t. Above 2147483647 it would turn negative,
    // which readFrom and writeTo refuse.
    if (offset > uint32_t(std::numeric_limits<int32_t>::max())) {
        archive.noteFailure("the offset " + std::to_string(offset) + " is out of range");
        return false;
    }
    auto* inner = readSlot<MidiSimpleMessageValue>(archive, "MidiSimpleMessageValue");
    if (!inner)
        return false;
    if (inner_)
        inner_->release();
    inner_ = inner;
    offset_ = int32_t(offset);
    return true;
}

// ---- pairs

MidiPairValue::MidiPairValue(int32_t flags, int32_t tag, MidiValue* value1, MidiValue* value2)
    : MidiValue(flags, tag), value1_(value1), value2_(value2)
{
    // Each field counts its own reference, so one slot given for both halves is retained twice and
    // released twice.
    if (value1_)
        value1_->retain();
    if (value2_)
        value2_->retain();
}

MidiPairValue::MidiPairValue(const MidiPairValue& other)
    : MidiValue(other), value1_(other.value1_), value2_(other.value2_)
{
    if (value1_)
        value1_->retain();
    if (value2_)
        value2_->retain();
}

MidiPairValue::~MidiPairValue()
{
    if (value1_)
        value1_->release();
    if (value2_)
        value2_->release();
}

bool MidiPairValue::writePair(FArchive& archive)
{
    // readPair expects value1 first.
    return value1_ && value2_ && archive.writeSharedObject(value1_) && archive.writeSharedObject(value2_);
}

bool MidiPairValue::readPair(FArchive& archive)
{
    MidiValue* value1 = readSlot<MidiValue>(archive, "MidiValue");
    MidiValue* value2 = value1 ? readSlot<MidiValue>(archive, "MidiValue") : nullptr;
    // Both or nothing: a first slot read alone is released, and the fields still hold the old
    // pair.
    if (!value1 || !value2) {
        if (value1)
            value1->release();
        return false;
    }
    replace(value1_, value1);
    replace(value2_, value2);
    return true;
}

bool MidiPairValue::savePair(FAttributes& attributes) const
{
    if (!value1_ || !value2_)
        return false;
    attributes.setObject("Value1", value1_);
    attributes.setObject("Value2", value2_);
    return true;
}

bool MidiPairValue::loadPair(FAttributes& attributes)
{
    auto* value1 = dynamic_cast<MidiValue*>(attributes.getObject("Value1", "MidiValue"));
    auto* value2 = dynamic_cast<MidiValue*>(attributes.getObject("Value2", "MidiValue"));
    // A slot made of itself would never end a read or write.
    if (!value1 || !value2 || value1 == this || value2 == this)
        return false;
    // The tree lends them.
    value1->retain();
    value2->retain();
    // Both new slots are retained before either old one is released, so loading the pair already
    // held, even with its halves swapped, does not destroy a slot still needed.
    replace(value1_, value1);
    replace(value2_, value2);
    return true;
}

bool MidiCombinedValue::saveAttributes(FAttributes& attributes)
{
    // Tested before anything is set, so a slot lacking a half leaves no lone Type or Tag in the
    // attributes.
    if (!value1_ || !value2_)
        return false;
    attributes.setInt("Type", flags_);
    attributes.setInt("Tag", tag_);
    return savePair(attributes);
}

bool MidiCombinedValue::loadAttributes(FAttributes& attributes)
{
    int32_t flags = 0, tag = kMidiNoTag;
    attributes.getInt32("Type", flags);
    attributes.getInt32("Tag", tag);
    if (!loadPair(attributes))
        return false;
    flags_ = flags;
    tag_ = tag;
    return true;
}

bool MidiMultiOccuranceValue::saveAttributes(FAttributes& attributes)
{
    if (!value1_ || !value2_)
        return false;
    // No Tag goes out, because getTag derives it from the two halves.
    attributes.setInt("Type", flags_);
    return savePair(attributes);
}

bool MidiMultiOccuranceValue::loadAttributes(FAttributes& attributes)
{
    int32_t flags = 0;
    attributes.getInt32("Type", flags);
    if (!loadPair(attributes))
        return false;
    flags_ = flags;
    return true;
}

int8_t MidiCombinedValue::getBitCount() const
{
    if (!value1_ || !value2_)
        return 0;
    // int8_t ends at 127, so two 64-bit halves report 127 instead of wrapping to a negative count.
    return int8_t(std::min(127, value1_->getBitCount() + value2_->getBitCount()));
}

// Reads each half from its own message and joins them with value1 on top. With 7-bit halves
// reading 1 and 5, the result is (1 << 7) + 5 = 133. It fails with out at 0 when the message is
// not combined, a half is absent or an inner read fails.
bool MidiCombinedValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    const MidiCombinedKnownMessage* combined = asCombined(message);
    if (!combined || getBitCount() < 1 || !combined->getMessage1() || !combined->getMessage2())
        return false;
    int32_t x = 0, y = 0;
    if (!value1_->readFrom(*combined->getMessage1(), x) || !value2_->readFrom(*combined->getMessage2(), y))
        return false;
    const int32_t low = value2_->getBitCount();
    // Shifting a 32-bit number by 32 or more is undefined, so a low part that wide leaves the high
    // part out.
    out = int32_t(uint32_t(y) | (low < 32 ? uint32_t(x) << low : 0u));
    return true;
}

bool MidiCombinedValue::writeTo(MidiMessage& message, int32_t value) const
{
    // asCombined returns a const pointer although this message came in writable; the cast only
    // takes that const off again.
    auto* combined = const_cast<MidiCombinedKnownMessage*>(asCombined(message));
    if (!combined || !value1_ || !value2_ || value > getMax() || !combined->getMessage1() || !combined->getMessage2())
        return false;
    const int32_t low = value2_->getBitCount();
    const int64_t wide = value;
    // The reverse of readFrom: 133 over a 7-bit low half gives 133 >> 7 = 1 for value1 and 133 &
    // 127 = 5 for value2. The shift is done in 64 bits so that a low half of 32 bits or more is
    // still a valid shift count.
    const int32_t high = int32_t(low < 63 ? wide >> low : 0);
    return value1_->writeTo(*combined->getMessage1(), high) &&
           value2_->writeTo(*combined->getMessage2(), int32_t(wide & midiBitMask(low)));
}

bool MidiCombinedValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && value1_ && value2_ && stream->writeInt32(0) && stream->writeInt32(flags_) &&
           stream->writeInt32(tag_) && writePair(archive);
}

bool MidiCombinedValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, flags = 0, tag = 0;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(flags) || !stream->readInt32(tag) ||
        !readPair(archive))
        return false;
    flags_ = flags;
    tag_ = tag;
    return true;
}

// A tag is reported only when both halves carry the same one: 3 and 3 give 3, while 3 and 4 give
// kMidiNoTag. The slot's own tag_ is not consulted.
int32_t MidiMultiOccuranceValue::getTag() const
{
    if (!value1_ || !value2_ || value1_->getTag() != value2_->getTag())
        return kMidiNoTag;
    return value1_->getTag();
}

// Both halves are read and have to agree: 5 and 5 give 5, while 5 and 6 fail with out still 0.
bool MidiMultiOccuranceValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    const MidiCombinedKnownMessage* combined = asCombined(message);
    if (!combined || getBitCount() < 1 || !combined->getMessage1() || !combined->getMessage2())
        return false;
    int32_t x = 0, y = 0;
    if (!value1_->readFrom(*combined->getMessage1(), x) || !value2_->readFrom(*combined->getMessage2(), y) ||
        x != y)
        return false;
    out = x;
    return true;
}

bool MidiMultiOccuranceValue::writeTo(MidiMessage& message, int32_t value) const
{
    auto* combined = const_cast<MidiCombinedKnownMessage*>(asCombined(message));
    // The limit here follows value1's width alone; value2 is handed the same number and applies
    // its own rules to it.
    if (!combined || !value1_ || !value2_ || value > getMax() || !combined->getMessage1() || !combined->getMessage2())
        return false;
    return value1_->writeTo(*combined->getMessage1(), value) && value2_->writeTo(*combined->getMessage2(), value);
}

bool MidiMultiOccuranceValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && value1_ && value2_ && stream->writeInt32(0) && stream->writeInt32(flags_) && writePair(archive);
}

bool MidiMultiOccuranceValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, flags = 0;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(flags) || !readPair(archive))
        return false;
    flags_ = flags;
    return true;
}

// ---- alias

MidiAliasValue::MidiAliasValue(int32_t flags, MidiValue* value, bool first)
    : MidiValue(flags, kMidiNoTag), value_(value), first_(first ? 1 : 0)
{
    // The base was given kMidiNoTag because getTag asks the aliased slot; the flags, in contrast,
    // are the alias's own.
    if (value_)
        value_->retain();
}

MidiAliasValue::MidiAliasValue(const MidiAliasValue& other)
    : MidiValue(other), value_(other.value_), first_(other.first_)
{
    if (value_)
        value_->retain();
}

MidiAliasValue::~MidiAliasValue()
{
    if (value_)
        value_->release();
}

// Narrows a combined message to one half, the first when first_ is set and the second otherwise,
// and lets the aliased slot read that half as if it stood alone.
bool MidiAliasValue::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    const MidiCombinedKnownMessage* combined = asCombined(message);
    if (!combined || !value_)
        return false;
    const MidiKnownMessage* part = first_ ? combined->getMessage1() : combined->getMessage2();
    return part && value_->readFrom(*part, out);
}

bool MidiAliasValue::writeTo(MidiMessage& message, int32_t value) const
{
    auto* combined = const_cast<MidiCombinedKnownMessage*>(asCombined(message));
    if (!combined || !value_)
        return false;
    MidiKnownMessage* part = first_ ? combined->getMessage1() : combined->getMessage2();
    // An absent half counts as written, whereas readFrom answers false for it. Limits on the value
    // are left to the aliased slot.
    return !part || value_->writeTo(*part, value);
}

bool MidiAliasValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && value_ && stream->writeInt32(0) && stream->writeInt32(flags_) && stream->writeBool(first_ != 0) &&
           archive.writeSharedObject(value_);
}

bool MidiAliasValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, flags = 0;
    bool first = false;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(flags) || !stream->readBool(first))
        return false;
    MidiValue* value = readSlot<MidiValue>(archive, "MidiValue");
    if (!value)
        return false;
    replace(value_, value);
    flags_ = flags;
    first_ = first ? 1 : 0;
    return true;
}

// ---- condition

MidiValueCondition::MidiValueCondition(int32_t a, int32_t b, int32_t op, MidiValue* value)
    : a_(a), b_(b), operator_(op), value_(value)
{
    if (value_)
        value_->retain();
}

MidiValueCondition::MidiValueCondition(const MidiValueCondition& other)
    : MidiValue(other), a_(other.a_), b_(other.b_), operator_(other.operator_), value_(other.value_)
{
    if (value_)
        value_->retain();
}

MidiValueCondition::~MidiValueCondition()
{
    if (value_)
        value_->release();
}

// The tested slot has to be readable whatever the operator: even kAny and kNotEqual answer false
// when no value can be read.
bool MidiValueCondition::isMet(const MidiMessage& message) const
{
    int32_t v = 0;
    if (!value_ || !value_->readFrom(message, v))
        return false;
    // The bounds may come in either order: a_ 90 with b_ 10 tests the range 10 to 90. Both ends
    // belong to kInside and so not to kOutside.
    const int32_t lo = std::min(a_, b_);
    const int32_t hi = std::max(a_, b_);
    switch (operator_) {
    case kAny: return true;
    case kEqual: return v == a_;
    case kNotEqual: return v != a_;
    case kAtMost: return v <= a_;
    case kAtLeast: return v >= a_;
    case kInside: return lo <= v && v <= hi;
    case kOutside: return v < lo || v > hi;
    default: return false;
    }
}

// Passes on the tested slot's value whether or not the condition holds; only isMet applies the
// operator.
bool MidiValueCondition::readFrom(const MidiMessage& message, int32_t& out) const
{
    out = 0;
    return value_ && value_->readFrom(message, out);
}

bool MidiValueCondition::writeTo(MidiMessage& message, int32_t value) const
{
    return value_ && value_->writeTo(message, value);
}

// Chooses a value to suit the operator where the base would write 0. kAny accepts whatever is
// there, so the message is left alone. The result is false when no value is chosen or the slot
// refuses it.
bool MidiValueCondition::applyDefault(MidiMessage& message) const
{
    if (!value_)
        return false;
    const int32_t lo = std::min(a_, b_);
    const int32_t hi = std::max(a_, b_);
    switch (operator_) {
    case kAny: return true;
    case kEqual: return writeTo(message, a_);
    // 0 differs from each a_ except 0 itself, for which 1 is taken.
    case kNotEqual: return writeTo(message, a_ == 0 ? 1 : 0);
    case kAtMost: return a_ > 0 && writeTo(message, 0);
    case kAtLeast: {
        const int64_t max = getMax();
        // Writes the largest value: a 7-bit slot with a_ at 64 gets 127. getMax is 64 bits wide,
        // so it has to be compared with the int32_t limit before the cast.
        return max >= a_ && max <= std::numeric_limits<int32_t>::max() && writeTo(message, int32_t(max));
    }
    case kInside: return writeTo(message, lo);
    case kOutside:
        // The number just below the range comes first: 10 to 20 gives 9. When that would be
        // negative the one above is used, so 0 to 20 gives 21, and the test on hi keeps hi + 1
        // from overflowing.
        if (lo > 0)
            return writeTo(message, lo - 1);
        return hi < std::numeric_limits<int32_t>::max() && writeTo(message, hi + 1);
    default: return false;
    }
}

int64_t MidiValueCondition::getMax() const
{
    // The constructor takes the operator unchecked, so a number outside the enum can get here; it
    // yields 0, as in getMin.
    if (operator_ < kAny || operator_ > kOutside)
        return 0;
    // Without a slot the bit count is 0, which makes this mask 0 as well.
    const int64_t mask = midiBitMask(getBitCount());
    if (!value_)
        return mask;
    switch (operator_) {
    case kAny: return value_->getMax();
    case kEqual:
    case kAtMost: return a_;
    // When a_ lies above the slot's own maximum, the full bit width is used instead: a 7-bit slot
    // that reports 100, with a_ at 110, gives 127.
    case kAtLeast: return value_->getMax() < a_ ? mask : value_->getMax();
    case kInside: return b_;
    default: return mask;
    }
}

int64_t MidiValueCondition::getMin() const
{
    if (operator_ < kAny || operator_ > kOutside || !value_)
        return 0;
    switch (operator_) {
    case kAny: return value_->getMin();
    case kEqual: return a_;
    // A slot minimum above the limit gives way to 0: a minimum of 10 with a_ at 5 yields 0, and
    // with a_ at 20 it yields 10.
    case kAtMost: return value_->getMin() > a_ ? 0 : value_->getMin();
    case kAtLeast: return b_;
    case kInside: return a_;
    default: return 0;
    }
}

bool MidiValueCondition::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Flags and tag stay out of the record, since both getters ask the tested slot. A condition
    // without a slot is not written.
    return stream && value_ && stream->writeInt32(0) && stream->writeInt32(a_) && stream->writeInt32(b_) &&
           stream->writeInt32(operator_) && archive.writeSharedObject(value_);
}

bool MidiValueCondition::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, a = 0, b = 0, op = 0;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(a) || !stream->readInt32(b) ||
        !stream->readInt32(op))
        return false;
    // isMet has no case for other numbers and would answer false for each message, so they are
    // refused at load.
    if (op < kAny || op > kOutside) {
        archive.noteFailure("the operator " + std::to_string(op) + " is outside 0 to 6");
        return false;
    }
    MidiValue* value = readSlot<MidiValue>(archive, "MidiValue");
    if (!value)
        return false;
    replace(value_, value);
    a_ = a;
    b_ = b;
    operator_ = op;
    return true;
}

// The two abstract classes get a null factory because no instance of them can be made.
// MidiPairValue is not registered, so its subclasses name MidiValue as their parent here, in line
// with their class declarations.
void registerMidiValueSlotClasses()
{
    registerClass<MidiValue>(FShared::classRecord(), nullptr);
    registerClass<MidiSimpleMessageValue>(MidiValue::classRecord(), nullptr);
    registerClass<MidiGeneralValue>(MidiSimpleMessageValue::classRecord(), &createDefaultInstance<MidiGeneralValue>);
    registerClass<MidiSimpleValue>(MidiSimpleMessageValue::classRecord(), &createDefaultInstance<MidiSimpleValue>);
    registerClass<MidiOffsetPositionValue>(MidiSimpleMessageValue::classRecord(),
                                           &createDefaultInstance<MidiOffsetPositionValue>);
    registerClass<MidiCombinedValue>(MidiValue::classRecord(), &createDefaultInstance<MidiCombinedValue>);
    registerClass<MidiMultiOccuranceValue>(MidiValue::classRecord(), &createDefaultInstance<MidiMultiOccuranceValue>);
    registerClass<MidiAliasValue>(MidiValue::classRecord(), &createDefaultInstance<MidiAliasValue>);
    registerClass<MidiValueCondition>(MidiValue::classRecord(), &createDefaultInstance<MidiValueCondition>);
}

} // namespace lumetra
