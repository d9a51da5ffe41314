/*
 * Implements the message kinds that filters create, their storage, and the Roland checksum.
 * Combined and offset messages own no bytes; they pass each access on to the messages they hold,
 * with the index shifted. Values and names come from the creator, an uncounted pointer kept alive
 * by MidiFilterRegistry, so the registry must be started before a message can be loaded. Both
 * storage forms, archive and attributes, gather their parts in locals, resolve the creator last
 * and only then change the object, so a failed load leaves the old contents in place.
 */
#include "midi/devicemanager/MidiMessage.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageFilter.h"

namespace lumetra {

namespace {

// Stored messages bound their raw length; a longer one is refused rather than allocated.
constexpr uint32_t kMaxStoredMessageLength = 1u << 20;

bool readVersion(FByteStream& stream)
{
    // Any version number is accepted; only a failed read counts as an error.
    int32_t version = 0;
    return stream.readInt32(version);
}

} // namespace

bool MidiBuffer::setByte(uint32_t index, uint8_t value)
{
    if (index >= bytes_.size())
        return false;
    bytes_[index] = value;
    return true;
}

bool MidiBuffer::append(const uint8_t* data, uint32_t count)
{
    if (count == 0)
        return false;
    if (data)
        bytes_.insert(bytes_.end(), data, data + count);
    else
        bytes_.resize(bytes_.size() + count, 0);
    return true;
}

// ---- known messages

int32_t MidiKnownMessage::getValueCount() const { return creator_ ? creator_->getValueCount() : 0; }

// A message without a creator has no values.
MidiValue* MidiKnownMessage::getValue(int32_t index) const { return creator_ ? creator_->getValue(index) : nullptr; }

MidiValue* MidiKnownMessage::findValue(int32_t tag) const { return creator_ ? creator_->findValue(tag) : nullptr; }

const char* MidiKnownMessage::getCreatorName() const
{
    if (auto* standard = dynamic_cast<const MidiStandardMessageFilter*>(creator_))
        return standard->getName().text();
    if (auto* specific = dynamic_cast<const MidiSpecificMessageFilter*>(creator_))
        return specific->getName().text();
    return "-";
}

MidiValue* MidiKnownMessage::getMainValue(int32_t index) const
{
    return creator_ ? creator_->getMainValue(index) : nullptr;
}

bool MidiKnownMessage::writeCreator(FArchive& archive)
{
    // Only standard filters are stored: a specific filter's message cannot be.
    auto* standard = dynamic_cast<MidiStandardMessageFilter*>(creator_);
    FByteStream* stream = archive.getStream();
    // The cast is tested first, so nothing is written for a creator that cannot be stored. The
    // record is a version of 0 followed by the filter as a shared object.
    return standard && stream && stream->writeInt32(0) && archive.writeSharedObject(standard);
}

bool MidiKnownMessage::readCreator(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    if (!stream || !registry || !readVersion(*stream))
        return false;
    CmObject* object = archive.readSharedObject("MidiStandardMessageFilter");
    auto* stored = dynamic_cast<MidiStandardMessageFilter*>(object);
    // The stored filter serves only as a key: the registry looks for an equal one, or registers a
    // new one, and that becomes the creator.
    MidiStandardMessageFilter* creator = stored ? registry->getStandardFilter(stored->getFilter()) : nullptr;
    // Must wait until the lookup is over, because the filter passed to it is reached through this
    // object.
    if (object)
        object->release();
    if (!creator)
        return false;
    // The registry keeps the creator alive; the message does not count it.
    creator->release();
    setCreator(creator);
    return true;
}

namespace {
// The field takes over the reference given and lets go of its old one.
template <class T>
void takeOver(T*& field, T* value)
{
    // Releasing first is fine even when value is the object already held, since the reference
    // handed in keeps it alive.
    if (field)
        field->release();
    field = value;
}
} // namespace

bool MidiKnownMessage::saveCreator(FAttributes& attributes) const
{
    auto* standard = dynamic_cast<MidiStandardMessageFilter*>(creator_);
    return standard && attributes.setObject("Creator", standard);
}

bool MidiKnownMessage::loadCreator(FAttributes& attributes)
{
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    // Treated as borrowed from the attributes, so there is no release here as there is in
    // readCreator.
    auto* stored = dynamic_cast<MidiStandardMessageFilter*>(attributes.getObject("Creator", "MidiStandardMessageFilter"));
    MidiStandardMessageFilter* creator = registry && stored ? registry->getStandardFilter(stored->getFilter()) : nullptr;
    if (!creator)
        return false;
    // The registry keeps the creator alive; the message does not count it.
    creator->release();
    setCreator(creator);
    return true;
}

MidiSimpleKnownMessage::MidiSimpleKnownMessage(const uint8_t* bytes, uint32_t length, uint32_t position)
    : position_(position)
{
    if (bytes && length > 0)
        bytes_.assign(bytes, bytes + length);
}

MidiSimpleKnownMessage::MidiSimpleKnownMessage(const MidiSimpleKnownMessage& other)
    : MidiKnownMessage(other), bytes_(other.bytes_), position_(0)
{
}

bool MidiSimpleKnownMessage::setByte(uint32_t index, uint8_t value)
{
    if (index >= bytes_.size())
        return false;
    bytes_[index] = value;
    return true;
}

bool MidiSimpleKnownMessage::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // All conditions are checked before the first write, so a message that cannot be stored leaves
    // the stream untouched.
    if (!stream || bytes_.empty() || !dynamic_cast<MidiStandardMessageFilter*>(getCreator()))
        return false;
    // A three-byte message is stored as version 0, length 3, the three bytes and then the creator
    // record with its own version.
    return stream->writeInt32(0) && stream->writeUInt32(uint32_t(bytes_.size())) &&
           stream->writeBytes(bytes_.data(), int64_t(bytes_.size())) && writeCreator(archive);
}

bool MidiSimpleKnownMessage::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    uint32_t length = 0;
    if (!stream || !readVersion(*stream) || !stream->readUInt32(length))
        return false;
    // 1048576 bytes still pass and 1048577 do not. Zero is refused because write never stores an
    // empty message.
    if (length == 0 || length > kMaxStoredMessageLength) {
        archive.noteFailure("the message length " + std::to_string(length) + " is out of range");
        return false;
    }
    std::vector<uint8_t> bytes(length);
    // readCreator comes last because it sets the creator on success; a failing step after it would
    // leave a new creator with old bytes.
    if (!stream->readBytes(bytes.data(), length) || !readCreator(archive))
        return false;
    bytes_ = std::move(bytes);
    position_ = 0;
    return true;
}

bool MidiSimpleKnownMessage::saveAttributes(FAttributes& attributes)
{
    return !bytes_.empty() && saveCreator(attributes) &&
           attributes.setBinary("Message", bytes_.data(), int32_t(bytes_.size()), true);
}

bool MidiSimpleKnownMessage::loadAttributes(FAttributes& attributes)
{
    const int32_t size = attributes.getBinarySize("Message");
    if (size <= 0 || uint32_t(size) > kMaxStoredMessageLength)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!attributes.getBinary("Message", bytes.data(), size) || !loadCreator(attributes))
        return false;
    bytes_ = std::move(bytes);
    position_ = 0;
    return true;
}

MidiCombinedKnownMessage::MidiCombinedKnownMessage(MidiKnownMessage* message1, MidiKnownMessage* message2)
    : message1_(message1), message2_(message2)
{
}

// The parts are cloned too, so setting a byte in a copy made of simple messages does not change
// the original.
MidiCombinedKnownMessage::MidiCombinedKnownMessage(const MidiCombinedKnownMessage& other)
    : MidiKnownMessage(other),
      message1_(other.message1_ ? static_cast<MidiKnownMessage*>(other.message1_->clone()) : nullptr),
      message2_(other.message2_ ? static_cast<MidiKnownMessage*>(other.message2_->clone()) : nullptr)
{
}

MidiCombinedKnownMessage::~MidiCombinedKnownMessage()
{
    if (message1_)
        message1_->release();
    if (message2_)
        message2_->release();
}

uint8_t MidiCombinedKnownMessage::getByte(uint32_t index) const
{
    if (!message1_ || !message2_)
        return 0;
    const uint32_t length1 = message1_->getLength();
    // With lengths 3 and 2, index 4 reads byte 1 of the second message. Index 5 becomes its byte
    // 2, past the end, and gives 0.
    return index < length1 ? message1_->getByte(index) : message2_->getByte(index - length1);
}

uint32_t MidiCombinedKnownMessage::getLength() const
{
    // With either part missing the whole counts as empty, in line with getByte and setByte.
    return message1_ && message2_ ? message1_->getLength() + message2_->getLength() : 0;
}

bool MidiCombinedKnownMessage::setByte(uint32_t index, uint8_t value)
{
    if (!message1_ || !message2_)
        return false;
    const uint32_t length1 = message1_->getLength();
    return index < length1 ? message1_->setByte(index, value) : message2_->setByte(index - length1, value);
}

uint32_t MidiCombinedKnownMessage::getPosition() const
{
    if (!message1_ || !message2_)
        return 0;
    // The combination starts where the earlier of its parts was found, whichever of them that is.
    return std::min(message1_->getPosition(), message2_->getPosition());
}

bool MidiCombinedKnownMessage::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !message1_ || !message2_ || !dynamic_cast<MidiStandardMessageFilter*>(getCreator()))
        return false;
    return stream->writeInt32(0) && archive.writeSharedObject(message1_) && archive.writeSharedObject(message2_) &&
           writeCreator(archive);
}

namespace {

MidiKnownMessage* readKnownMessage(FArchive& archive)
{
    // The reference obtained passes to the caller on success. An object of another class, or one
    // still being read, is released here.
    CmObject* object = archive.readSharedObject("MidiKnownMessage");
    auto* message = dynamic_cast<MidiKnownMessage*>(object);
    // A message holding one being read would be a cycle.
    if (message && archive.isBeingRead(message)) {
        archive.noteFailure("a message holds itself");
        message = nullptr;
    }
    if (!message && object)
        object->release();
    return message;
}

} // namespace

bool MidiCombinedKnownMessage::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !readVersion(*stream))
        return false;
    MidiKnownMessage* message1 = readKnownMessage(archive);
    // The second message is not read after the first fails; the branch below releases whichever
    // references were obtained.
    MidiKnownMessage* message2 = message1 ? readKnownMessage(archive) : nullptr;
    if (!message1 || !message2 || !readCreator(archive)) {
        if (message1)
            message1->release();
        if (message2)
            message2->release();
        return false;
    }
    takeOver(message1_, message1);
    takeOver(message2_, message2);
    return true;
}

bool MidiCombinedKnownMessage::saveAttributes(FAttributes& attributes)
{
    if (!message1_ || !message2_ || !saveCreator(attributes))
        return false;
    attributes.setObject("Message1", message1_);
    attributes.setObject("Message2", message2_);
    return true;
}

bool MidiCombinedKnownMessage::loadAttributes(FAttributes& attributes)
{
    auto* message1 = dynamic_cast<MidiKnownMessage*>(attributes.getObject("Message1", "MidiKnownMessage"));
    auto* message2 = dynamic_cast<MidiKnownMessage*>(attributes.getObject("Message2", "MidiKnownMessage"));
    // A message made of itself would have no end.
    if (!message1 || !message2 || message1 == this || message2 == this || !loadCreator(attributes))
        return false;
    // The attributes only lend the messages, and takeOver consumes a reference, so one is added
    // for each first.
    message1->retain();
    message2->retain();
    takeOver(message1_, message1);
    takeOver(message2_, message2);
    return true;
}

MidiOffsetKnownMessage::MidiOffsetKnownMessage(MidiMessage* message, uint32_t offset)
    : message_(message), offset_(offset)
{
    if (message_)
        message_->retain();
}

// Unlike a combined message, the copy shares the message viewed: a byte set through either view
// shows in both.
MidiOffsetKnownMessage::MidiOffsetKnownMessage(const MidiOffsetKnownMessage& other)
    : MidiKnownMessage(other), message_(other.message_), offset_(other.offset_)
{
    if (message_)
        message_->retain();
}

MidiOffsetKnownMessage::~MidiOffsetKnownMessage()
{
    if (message_)
        message_->release();
}

uint8_t MidiOffsetKnownMessage::getByte(uint32_t index) const
{
    // Keeps the sum from wrapping. With offset 2, index 4294967294 would come round to byte 0; it
    // gives 0 instead.
    if (!message_ || index > UINT32_MAX - offset_)
        return 0;
    return message_->getByte(index + offset_);
}

uint32_t MidiOffsetKnownMessage::getLength() const
{
    if (!message_)
        return 0;
    const uint32_t length = message_->getLength();
    // An offset of 5 into 3 bytes gives length 0; plain unsigned subtraction would give
    // 4294967294.
    return length > offset_ ? length - offset_ : 0;
}

bool MidiOffsetKnownMessage::setByte(uint32_t index, uint8_t value)
{
    if (!message_ || index > UINT32_MAX - offset_)
        return false;
    return message_->setByte(index + offset_, value);
}

bool MidiOffsetKnownMessage::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The view may be over any message, but only a known one can be written, as read accepts
    // nothing else.
    auto* known = dynamic_cast<MidiKnownMessage*>(message_);
    if (!stream || !known || !dynamic_cast<MidiStandardMessageFilter*>(getCreator()))
        return false;
    return stream->writeInt32(0) && stream->writeUInt32(offset_) && archive.writeSharedObject(known) &&
           writeCreator(archive);
}

bool MidiOffsetKnownMessage::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    uint32_t offset = 0;
    if (!stream || !readVersion(*stream) || !stream->readUInt32(offset))
        return false;
    MidiKnownMessage* message = readKnownMessage(archive);
    if (!message || !readCreator(archive)) {
        if (message)
            message->release();
        return false;
    }
    // The cast makes both arguments name the same type, without which the template parameter could
    // not be deduced.
    takeOver(message_, static_cast<MidiMessage*>(message));
    offset_ = offset;
    return true;
}

bool MidiOffsetKnownMessage::saveAttributes(FAttributes& attributes)
{
    if (!message_ || !saveCreator(attributes))
        return false;
    attributes.setInt("Offset", offset_);
    attributes.setObject("Message", message_);
    return true;
}

bool MidiOffsetKnownMessage::loadAttributes(FAttributes& attributes)
{
    uint32_t offset = 0;
    auto* message = dynamic_cast<MidiKnownMessage*>(attributes.getObject("Message", "MidiKnownMessage"));
    // Rejecting a view of itself matters because getLength and getByte would otherwise recurse
    // without end.
    if (!attributes.getUInt32("Offset", offset) || !message || message == this || !loadCreator(attributes))
        return false;
    message->retain();
    takeOver(message_, static_cast<MidiMessage*>(message));
    offset_ = offset;
    return true;
}

// ---- checksum

bool RolandChecksum::compute(const MidiMessage& message, uint32_t& index, uint8_t& checksum)
{
    const uint32_t length = message.getLength();
    // The usual layout is F0, manufacturer, device, model, command, so the address starts at byte
    // 5.
    uint32_t start = 5;
    uint32_t count = 0; // 0: up to the byte before the terminating status byte
    // Reading past the end gives 0, so short messages need no check here; the length tests below
    // turn them away. Other manufacturers skip the switch and get the general scan.
    if (message.getByte(1) == 0x41) {
        switch (message.getByte(3)) {
        case 0x00:
            // An extended model identifier: the zero bytes belong to it.
            for (uint32_t i = 3; i < length && message.getByte(i) == 0; ++i)
                ++start;
            break;
        case 0x14: case 0x16: case 0x24: case 0x2B: case 0x35: case 0x39: case 0x42:
            count = 3;
            break;
        case 0x1E: case 0x28: case 0x2A:
            count = 5;
            break;
        default:
            break;
        }
    }
    uint32_t sum = 0;
    if (count > 0) {
        // The checksum's own index must lie inside the message, otherwise there is nowhere to put
        // it.
        if (start + count + 1 >= length)
            return false;
        // The end is inclusive, so count is one less than the bytes summed. In F0 41 10 42 12 40
        // 00 7F 00 41 F7, count is 3 and bytes 5 to 8 add up to BF; the checksum 41 belongs at
        // index 9.
        for (uint32_t i = start; i <= start + count; ++i)
            sum += message.getByte(i);
        index = start + count + 1;
    } else {
        // Up to the byte two before a status byte; the bytes ending first means there is
        // no status byte, and so no place for the checksum.
        uint32_t last = start;
        if (last + 2 >= length)
            return false;
        sum += message.getByte(last);
        // Looking two ahead leaves the checksum's place out of the sum. In F0 41 10 6A 12 01 02 03
        // 00 F7 the scan stops with last at 7, the sum is 6, and index 8 receives 7A.
        while (message.getByte(last + 2) < 0x80) {
            ++last;
            if (last + 2 >= length)
                return false;
            sum += message.getByte(last);
        }
        index = last + 1;
    }
    // Sum and checksum together are a multiple of 128; a sum that already is one gives 0, which
    // stays a valid data byte.
    checksum = uint8_t((0u - sum) & 0x7F);
    return true;
}

void RolandChecksum::apply(MidiMessage& message)
{
    uint32_t index = 0;
    uint8_t checksum = 0;
    // A message without a place for the checksum is left unchanged.
    if (compute(message, index, checksum))
        message.setByte(index, checksum);
}

bool RolandChecksum::verify(const MidiMessage& message)
{
    uint32_t index = 0;
    uint8_t checksum = 0;
    // No place for a checksum counts as a failed verification, not as a pass.
    return compute(message, index, checksum) && message.getByte(index) == checksum;
}

void registerMidiMessageClasses()
{
    // Each parent is registered ahead of its derived classes. The abstract ones have no factory;
    // the others are created by default constructor and filled in later, so those constructors
    // must stay.
    registerClass<MidiChecksum>(FShared::classRecord(), nullptr);
    registerClass<RolandChecksum>(MidiChecksum::classRecord(), &createDefaultInstance<RolandChecksum>);
    registerClass<MidiMessage>(FShared::classRecord(), nullptr);
    registerClass<MidiBuffer>(MidiMessage::classRecord(), &createDefaultInstance<MidiBuffer>);
    registerClass<MidiKnownMessage>(MidiMessage::classRecord(), nullptr);
    registerClass<MidiSimpleKnownMessage>(MidiKnownMessage::classRecord(),
                                          &createDefaultInstance<MidiSimpleKnownMessage>);
    registerClass<MidiCombinedKnownMessage>(MidiKnownMessage::classRecord(),
                                            &createDefaultInstance<MidiCombinedKnownMessage>);
    registerClass<MidiOffsetKnownMessage>(MidiKnownMessage::classRecord(),
                                          &createDefaultInstance<MidiOffsetKnownMessage>);
}

} // namespace lumetra
