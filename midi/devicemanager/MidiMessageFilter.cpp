/*
 * Finds MIDI messages in a byte buffer and makes new ones from templates. A simple filter matches
 * fixed bits byte by byte, a combined filter joins the finds of two others, and the standard and
 * specific filters wrap a filter, add a name and put themselves down as creator of the result.
 * Slots mark the variable parts. Filters, slots and checksum are shared by reference counting, so
 * a change to a wrapped filter shows in its wrappers. Messages from createMessage and findMessage
 * belong to the caller. The read methods change the filter only once everything has arrived.
 */
#include "midi/devicemanager/MidiMessageFilter.h"

#include <algorithm>
#include <string>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "midi/devicemanager/AttributeObjects.h"
#include "persistence/attributes/FAttributes.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"

namespace lumetra {

namespace {

// A stored template longer than this is damage, not a MIDI message.
constexpr uint32_t kMaxStoredPatternEntries = 1u << 16;

void releaseAll(std::vector<MidiValue*>& values)
{
    for (MidiValue* value : values)
        value->release();
    values.clear();
}

// A stored filter that wraps one being read would make a cycle that every search and
// every message made would follow for ever: refused.
template <class T>
T* readFilter(FArchive& archive, const char* className)
{
    // The object arrives with a reference of its own. If it has the wrong class or is still being
    // read, that reference is dropped here; otherwise the caller must release the filter after
    // storing it.
    CmObject* object = archive.readSharedObject(className);
    auto* filter = dynamic_cast<T*>(object);
    if (filter && archive.isBeingRead(filter)) {
        archive.noteFailure("a filter wraps itself");
        filter = nullptr;
    }
    if (!filter && object)
        object->release();
    return filter;
}

// Swaps a counted pointer. The new value is retained before the old one is released, because both
// may be the same object: released first, it could lose its last reference and be gone before the
// retain. Either side may be null.
template <class T>
void replace(T*& field, T* value)
{
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

// The slots of a filter that are conditions pass their test; the others must be readable.
bool slotsAccept(const std::vector<MidiValue*>& values, const MidiMessage& message)
{
    for (MidiValue* slot : values) {
        if (!slot)
            return false;
        if (auto* condition = dynamic_cast<MidiValueCondition*>(slot)) {
            if (!condition->isMet(message))
                return false;
            continue;
        }
        // Only the success of the read counts; the number is dropped. A filter without slots
        // accepts any message.
        int32_t value = 0;
        if (!slot->readFrom(message, value))
            return false;
    }
    return true;
}

// The creator is overwritten at each level of wrapping, so in the end the message names the
// outermost filter. Null, meaning nothing was found or made, passes through.
MidiKnownMessage* renamed(MidiKnownMessage* message, const MidiMessageFilter* creator)
{
    if (message)
        message->setCreator(const_cast<MidiMessageFilter*>(creator));
    return message;
}

} // namespace

// ---- base

MidiMessageFilter::MidiMessageFilter(MidiChecksum* checksum) { setChecksum(checksum); }

// The copy shares the slots rather than cloning them: the vector copies only pointers, so one more
// reference per slot is needed to balance the release in the destructor.
MidiMessageFilter::MidiMessageFilter(const MidiMessageFilter& other) : FShared(other), values_(other.values_)
{
    for (MidiValue* value : values_)
        value->retain();
    setChecksum(other.checksum_);
}

MidiMessageFilter::~MidiMessageFilter()
{
    releaseAll(values_);
    setChecksum(nullptr);
}

void MidiMessageFilter::setChecksum(MidiChecksum* checksum) { replace(checksum_, checksum); }

// A slot added twice is stored twice, with a reference for each place. The caller keeps its own
// reference and may release it afterwards.
bool MidiMessageFilter::addValue(MidiValue* slot)
{
    if (!slot)
        return false;
    slot->retain();
    values_.push_back(slot);
    return true;
}

bool MidiMessageFilter::removeValue(int32_t index)
{
    if (index < 0 || index >= int32_t(values_.size()))
        return false;
    values_[size_t(index)]->release();
    values_.erase(values_.begin() + index);
    return true;
}

MidiValue* MidiMessageFilter::getValue(int32_t index) const
{
    return index >= 0 && index < int32_t(values_.size()) ? values_[size_t(index)] : nullptr;
}

MidiValue* MidiMessageFilter::findValue(int32_t tag) const
{
    for (MidiValue* value : values_)
        if (value->getTag() == tag)
            return value;
    return nullptr;
}

bool MidiMessageFilter::isChannelMessage() const
{
    // The catalogue's slot, or a copy of it read from a file.
    const MidiSimpleValue* channel = midi_catalogue::channelSlot();
    for (MidiValue* value : values_) {
        if (value == channel)
            return true;
        auto* simple = dynamic_cast<MidiSimpleMessageValue*>(value);
        if (simple && channel && simple->getTag() == channel->getTag() && simple->hasSameBits(*channel))
            return true;
    }
    return false;
}

// Counts through getValueCount and getValue instead of values_, since the wrapping filters define
// those two to answer from the filter inside.
int32_t MidiMessageFilter::getMainValueCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < getValueCount(); ++i)
        if (MidiValue* value = getValue(i); value && (value->getFlags() & kMidiMainValue))
            ++count;
    return count;
}

// index counts main slots only, because index-- is reached just for slots with the flag. In the
// catalogue's control change only the controller value carries it, so index 0 passes channel and
// number untouched and returns the value, while index 1 gives null.
MidiValue* MidiMessageFilter::getMainValue(int32_t index) const
{
    for (int32_t i = 0; i < getValueCount(); ++i)
        if (MidiValue* value = getValue(i); value && (value->getFlags() & kMidiMainValue) && index-- == 0)
            return value;
    return nullptr;
}

// Stored order: a version of 0, the checksum index (0 for one, -1 for none), the slot count, then
// the slots. read takes them in the same order, so the two must change together.
bool MidiMessageFilter::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(0) || !stream->writeInt32(checksum_ ? 0 : -1) ||
        !stream->writeInt32(int32_t(values_.size())))
        return false;
    for (MidiValue* value : values_)
        if (!archive.writeSharedObject(value))
            return false;
    return true;
}

// Slots collect in a local vector, and the filter's own are released only after the last one has
// arrived, so a failed read leaves the filter as it was. A negative count reads as no slots.
bool MidiMessageFilter::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, checksumIndex = 0, count = 0;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(checksumIndex) || !stream->readInt32(count))
        return false;
    if (checksumIndex != -1 && checksumIndex != 0) {
        archive.noteFailure("the checksum index " + std::to_string(checksumIndex) + " names no checksum");
        return false;
    }
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    MidiChecksum* checksum = checksumIndex == 0 && registry ? static_cast<MidiChecksum*>(registry->getChecksum())
                                                            : nullptr;
    // One by one: the stream's end ends a damaged count, so it costs nothing in advance.
    std::vector<MidiValue*> values;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readSharedObject("MidiValue");
        auto* value = dynamic_cast<MidiValue*>(object);
        if (!value) {
            if (object)
                object->release();
            releaseAll(values);
            return false;
        }
        values.push_back(value);
    }
    releaseAll(values_);
    values_ = std::move(values);
    setChecksum(checksum);
    return true;
}

bool MidiMessageFilter::saveAttributes(FAttributes& attributes)
{
    // An index is written only when there is a checksum; loadAttributes takes a missing one as
    // none and refuses any stored value but 0.
    if (checksum_)
        attributes.setInt("ChecksumIdx", 0);
    for (MidiValue* value : values_)
        attributes.appendObject("Values", value);
    return true;
}

bool MidiMessageFilter::loadAttributes(FAttributes& attributes)
{
    int64_t checksumIndex = -1;
    if (attributes.getInt64("ChecksumIdx", checksumIndex) && checksumIndex != 0)
        return false;
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    MidiChecksum* checksum = checksumIndex == 0 && registry ? static_cast<MidiChecksum*>(registry->getChecksum())
                                                            : nullptr;
    std::vector<MidiValue*> values = takeAttributeObjects<MidiValue>(attributes, "Values", "MidiValue");
    releaseAll(values_);
    values_ = std::move(values);
    setChecksum(checksum);
    return true;
}

// ---- simple

MidiSimpleMessageFilter::MidiSimpleMessageFilter(const MidiPatternEntry* entries, uint32_t count,
                                                 MidiChecksum* checksum)
    : MidiMessageFilter(checksum)
{
    if (!entries || count < 1)
        return;
    pattern_.assign(entries, entries + count);
    // Bits the mask leaves open are zeroed in the value: {0x95, 0xF0} becomes {0x90, 0xF0}.
    // Templates that differ only in open bits are then equal for isEqualTo.
    for (MidiPatternEntry& entry : pattern_)
        entry.value &= entry.mask;
}

// Opens the slot's bits in the template, so that they are no longer fixed. Position 0 is the top
// bit of the first byte: position 12 lies in byte 1, 12 % 8 is 4, so the shift is 3 and the mask
// loses 0x08. The value fixed there is cleared with it. Positions beyond the template are passed
// over.
bool MidiSimpleMessageFilter::addValue(MidiValue* slot)
{
    auto* simple = dynamic_cast<MidiSimpleMessageValue*>(slot);
    if (!simple)
        return false;
    for (int32_t i = 0; i < simple->getBitCount(); ++i) {
        const int32_t position = simple->getBitPosition(i);
        if (position < 0 || uint32_t(position / 8) >= pattern_.size())
            continue;
        MidiPatternEntry& entry = pattern_[size_t(position / 8)];
        entry.mask = uint8_t(entry.mask & ~(1u << (7 - position % 8)));
        entry.value &= entry.mask;
    }
    return MidiMessageFilter::addValue(slot);
}

// The reverse of addValue: the slot's bits become fixed and carry number. Bit i of number, counted
// from the lowest, goes to getBitPosition(i), so 7 sets the positions of bits 0, 1 and 2 and
// clears the rest. A number outside the slot's range changes nothing.
bool MidiSimpleMessageFilter::fixValue(MidiSimpleMessageValue* slot, int64_t number)
{
    if (!slot || number < slot->getMin() || number > slot->getMax())
        return false;
    for (int32_t i = 0; i < slot->getBitCount(); ++i) {
        const int32_t position = slot->getBitPosition(i);
        if (position < 0 || uint32_t(position / 8) >= pattern_.size())
            continue;
        MidiPatternEntry& entry = pattern_[size_t(position / 8)];
        const uint8_t bit = uint8_t(1u << (7 - position % 8));
        entry.mask |= bit;
        // Shifting by the width of the type or more is undefined, so bits from 63 upwards are
        // written as 0.
        if (i < 63 && ((number >> i) & 1))
            entry.value |= bit;
        else
            entry.value = uint8_t(entry.value & ~bit);
    }
    // A fixed slot is no longer variable and leaves the list. If it was not on it, the template
    // has been changed all the same.
    if (auto found = std::find(values_.begin(), values_.end(), slot); found != values_.end()) {
        (*found)->release();
        values_.erase(found);
    }
    return true;
}

MidiKnownMessage* MidiSimpleMessageFilter::createMessage() const
{
    if (pattern_.empty())
        return nullptr;
    std::vector<uint8_t> bytes(pattern_.size());
    for (size_t i = 0; i < pattern_.size(); ++i)
        bytes[i] = pattern_[i].value;
    auto* message = new MidiSimpleKnownMessage(bytes.data(), uint32_t(bytes.size()));
    message->setCreator(const_cast<MidiSimpleMessageFilter*>(this));
    for (MidiValue* slot : values_)
        slot->applyDefault(*message);
    return message;
}

// Returns the match number occurrence, counted from 0 over those whose slots accept. With the
// control change template and the bytes B0 07 B1 0A 40, the try from byte 0 breaks at B1, the scan
// goes on from B1 itself, and bytes 2 to 4 are found at position 2. Matches do not overlap, and a
// message cut off by the buffer's end is not found.
MidiKnownMessage* MidiSimpleMessageFilter::findMessage(const MidiMessage& buffer, int32_t occurrence) const
{
    if (pattern_.empty())
        return nullptr;
    const uint32_t length = buffer.getLength();
    const uint32_t count = uint32_t(pattern_.size());
    uint32_t pos = 0;
    std::vector<uint8_t> bytes(count);
    while (pos < length) {
        while (pos < length && !matches(buffer.getByte(pos), 0))
            ++pos;
        if (pos >= length)
            return nullptr;
        const uint32_t start = pos;
        // The first byte is known to match, so this loop moves pos by at least one and the outer
        // loop must end.
        while (pos < length && pos - start < count && matches(buffer.getByte(pos), pos - start))
            ++pos;
        // The byte that broke the match is the next candidate for the first entry.
        if (pos - start != count)
            continue;
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] = buffer.getByte(start + i);
        auto* message = new MidiSimpleKnownMessage(bytes.data(), count, start);
        message->setCreator(const_cast<MidiSimpleMessageFilter*>(this));
        if (slotsAccept(values_, *message)) {
            if (occurrence == 0)
                return message;
            --occurrence;
        }
        message->release();
        pos = start + count;
    }
    return nullptr;
}

// Empty templates are equal to nothing, not even to themselves. Slots are compared place by place,
// so their order matters. A pair is compared only if both are simple message values; other pairs
// pass.
bool MidiSimpleMessageFilter::isEqualTo(const MidiSimpleMessageFilter& other) const
{
    if (pattern_.empty() || pattern_.size() != other.pattern_.size())
        return false;
    for (size_t i = 0; i < pattern_.size(); ++i)
        if (pattern_[i].value != other.pattern_[i].value || pattern_[i].mask != other.pattern_[i].mask)
            return false;
    if (values_.size() != other.values_.size())
        return false;
    for (size_t i = 0; i < values_.size(); ++i) {
        auto* mine = dynamic_cast<const MidiSimpleMessageValue*>(values_[i]);
        auto* theirs = dynamic_cast<const MidiSimpleMessageValue*>(other.values_[i]);
        if (mine && theirs && !mine->hasSameBits(*theirs))
            return false;
    }
    return true;
}

bool MidiSimpleMessageFilter::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || pattern_.empty() || !stream->writeInt32(0) || !stream->writeUInt32(uint32_t(pattern_.size())))
        return false;
    for (const MidiPatternEntry& entry : pattern_)
        if (!stream->writeUInt8(entry.value) || !stream->writeUInt8(entry.mask))
            return false;
    return MidiMessageFilter::write(archive);
}

bool MidiSimpleMessageFilter::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0;
    uint32_t count = 0;
    if (!stream || !stream->readInt32(version) || !stream->readUInt32(count))
        return false;
    if (count == 0 || count > kMaxStoredPatternEntries) {
        archive.noteFailure("the template length " + std::to_string(count) + " is out of range");
        return false;
    }
    std::vector<MidiPatternEntry> pattern(count);
    for (MidiPatternEntry& entry : pattern)
        if (!stream->readUInt8(entry.value) || !stream->readUInt8(entry.mask))
            return false;
    // The base part goes before the template is replaced: if it fails, neither slots nor template
    // have changed, and once it succeeds nothing after it can fail.
    if (!MidiMessageFilter::read(archive))
        return false;
    pattern_ = std::move(pattern);
    return true;
}

bool MidiSimpleMessageFilter::saveAttributes(FAttributes& attributes)
{
    if (pattern_.empty())
        return false;
    // The pairs are stored flat, value before mask: {0xB0, 0xF0}, {0x00, 0x80} becomes B0 F0 00
    // 80.
    std::vector<uint8_t> mask;
    mask.reserve(pattern_.size() * 2);
    for (const MidiPatternEntry& entry : pattern_)
        mask.insert(mask.end(), {entry.value, entry.mask});
    return MidiMessageFilter::saveAttributes(attributes) &&
           attributes.setBinary("Mask", mask.data(), int32_t(mask.size()), true);
}

bool MidiSimpleMessageFilter::loadAttributes(FAttributes& attributes)
{
    // An odd last byte has no mask: it is left out.
    const int32_t size = attributes.getBinarySize("Mask");
    const uint32_t count = size > 0 ? uint32_t(size) / 2 : 0;
    if (count == 0 || count > kMaxStoredPatternEntries)
        return false;
    std::vector<uint8_t> mask(size_t(count) * 2);
    if (!attributes.getBinary("Mask", mask.data(), int32_t(mask.size())) || !MidiMessageFilter::loadAttributes(attributes))
        return false;
    pattern_.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        pattern_[i] = {mask[2 * i], mask[2 * i + 1]};
    return true;
}

// ---- combined

MidiCombinedMessageFilter::MidiCombinedMessageFilter(int32_t type, MidiMessageFilter* filter1,
                                                     MidiMessageFilter* filter2, MidiChecksum* checksum)
    : MidiMessageFilter(checksum), type_(type)
{
    replace(filter1_, filter1);
    replace(filter2_, filter2);
    // If both halves have a slot with tag 0, a value built from the two becomes the first slot,
    // and after the release this filter holds the reference to it. Otherwise the list starts
    // empty, and findMessage finds nothing until a slot is added.
    MidiValue* channel1 = filter1_ ? filter1_->findValue(0) : nullptr;
    MidiValue* channel2 = filter2_ ? filter2_->findValue(0) : nullptr;
    if (channel1 && channel2) {
        auto* same = new MidiMultiOccuranceValue(0, channel1, channel2);
        addValue(same);
        same->release();
    }
}

MidiCombinedMessageFilter::MidiCombinedMessageFilter(const MidiCombinedMessageFilter& other)
    : MidiMessageFilter(other), type_(other.type_)
{
    replace(filter1_, other.filter1_);
    replace(filter2_, other.filter2_);
}

MidiCombinedMessageFilter::~MidiCombinedMessageFilter()
{
    replace<MidiMessageFilter>(filter1_, nullptr);
    replace<MidiMessageFilter>(filter2_, nullptr);
}

bool MidiCombinedMessageFilter::isChannelMessage() const
{
    return (filter1_ && filter1_->isChannelMessage()) || (filter2_ && filter2_->isChannelMessage());
}

// A spanning message includes the bytes between its parts, which neither filter describes, so none
// can be made from the two alone.
MidiKnownMessage* MidiCombinedMessageFilter::createMessage() const
{
    if (!filter1_ || !filter2_ || (type_ & kSpanning))
        return nullptr;
    MidiKnownMessage* m1 = filter1_->createMessage();
    MidiKnownMessage* m2 = m1 ? filter2_->createMessage() : nullptr;
    if (!m1 || !m2 || m1->getLength() == 0 || m2->getLength() == 0) {
        if (m1)
            m1->release();
        if (m2)
            m2->release();
        return nullptr;
    }
    // The combined message takes over both references, so m1 and m2 are not released here.
    auto* message = new MidiCombinedKnownMessage(m1, m2);
    message->setCreator(const_cast<MidiCombinedMessageFilter*>(this));
    for (MidiValue* slot : values_)
        slot->applyDefault(*message);
    return message;
}

// Joins two finds if their places in the buffer satisfy type_, or returns null. The caller's
// references to m1 and m2 are left alone: a combined result gets references of its own.
MidiKnownMessage* MidiCombinedMessageFilter::candidate(const MidiMessage& buffer, MidiKnownMessage* m1,
                                                       MidiKnownMessage* m2) const
{
    const uint32_t p1 = m1->getPosition(), l1 = m1->getLength();
    const uint32_t p2 = m2->getPosition(), l2 = m2->getLength();
    // The two must not share a byte. With p1 = 0 and l1 = 3, p2 = 3 is accepted and p2 = 2 is not.
    // The sum is taken in 64 bits so that it cannot wrap.
    const bool apart = (p1 < p2 && uint64_t(p1) + l1 <= p2) || (p2 < p1 && uint64_t(p2) + l2 <= p1);
    if (!apart)
        return nullptr;
    if ((type_ & kSecondAfterFirst) && !(p2 > p1))
        return nullptr;
    if ((type_ & kAdjacent) && !(p2 == p1 + l1 || p1 == p2 + l2))
        return nullptr;
    if ((type_ & kNoStatusBetween) && !(type_ & kAdjacent)) {
        // The gap lies between the end of the earlier part and the start of the later: with p1 =
        // 0, l1 = 3 and p2 = 5, bytes 3 and 4 are checked. MIDI status bytes start at 0x80,
        // real-time ones included.
        const uint32_t from = p1 < p2 ? p1 + l1 : p2 + l2;
        const uint32_t to = p1 < p2 ? p2 : p1;
        for (uint32_t i = from; i < to; ++i)
            if (buffer.getByte(i) >= 0x80)
                return nullptr;
    }
    if (values_.empty())
        return nullptr;
    if (type_ & kSpanning) {
        if (!dynamic_cast<MidiSimpleKnownMessage*>(m1) || !dynamic_cast<MidiSimpleKnownMessage*>(m2))
            return nullptr;
        // The result is one plain message from the start of m1 to the end of m2: p1 = 2, p2 = 8
        // and l2 = 1 give bytes 2 to 8, seven in all. If m2 lies before m1, it runs to the end of
        // the buffer instead.
        const uint64_t end = uint64_t(p2) + l2 <= p1 ? buffer.getLength() : uint64_t(p2) + l2;
        if (end <= p1)
            return nullptr;
        std::vector<uint8_t> bytes(size_t(end - p1));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = buffer.getByte(uint32_t(p1 + i));
        return new MidiSimpleKnownMessage(bytes.data(), uint32_t(bytes.size()), p1);
    }
    if (l1 == 0 || l2 == 0)
        return nullptr;
    // Needed because the combined message keeps the references it is given, while findMessage
    // releases its own.
    m1->retain();
    m2->retain();
    return new MidiCombinedKnownMessage(m1, m2);
}

// Tries the pairs with the second filter's finds running fastest: one first and two second finds
// give (0, 0) as occurrence 0 and (0, 1) as occurrence 1, if both are accepted. Short of a hit,
// the loops end only when a filter returns null for an occurrence past its last, so a wrapped
// findMessage must keep to that.
MidiKnownMessage* MidiCombinedMessageFilter::findMessage(const MidiMessage& buffer, int32_t occurrence) const
{
    if (!filter1_ || !filter2_ || buffer.getLength() == 0)
        return nullptr;
    for (int32_t i = 0;; ++i) {
        MidiKnownMessage* m1 = filter1_->findMessage(buffer, i);
        if (!m1)
            return nullptr;
        for (int32_t j = 0;; ++j) {
            MidiKnownMessage* m2 = filter2_->findMessage(buffer, j);
            if (!m2)
                break;
            MidiKnownMessage* found = candidate(buffer, m1, m2);
            m2->release();
            if (!found)
                continue;
            found->setCreator(const_cast<MidiCombinedMessageFilter*>(this));
            if (slotsAccept(values_, *found)) {
                if (occurrence == 0) {
                    m1->release();
                    return found;
                }
                --occurrence;
            }
            found->release();
        }
        m1->release();
    }
}

bool MidiCombinedMessageFilter::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && filter1_ && filter2_ && stream->writeInt32(0) && stream->writeInt32(type_) &&
           archive.writeSharedObject(filter1_) && archive.writeSharedObject(filter2_) &&
           MidiMessageFilter::write(archive);
}

bool MidiCombinedMessageFilter::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, type = 0;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(type))
        return false;
    auto* filter1 = readFilter<MidiMessageFilter>(archive, "MidiMessageFilter");
    auto* filter2 = filter1 ? readFilter<MidiMessageFilter>(archive, "MidiMessageFilter") : nullptr;
    const bool ok = filter1 && filter2 && MidiMessageFilter::read(archive);
    if (ok) {
        type_ = type;
        replace(filter1_, filter1);
        replace(filter2_, filter2);
    }
    // replace took references of its own, so those from readFilter are given back on success and
    // failure alike.
    if (filter1)
        filter1->release();
    if (filter2)
        filter2->release();
    return ok;
}

bool MidiCombinedMessageFilter::saveAttributes(FAttributes& attributes)
{
    if (!filter1_ || !filter2_)
        return false;
    attributes.setInt("Type", type_);
    attributes.setObject("Filter1", filter1_);
    attributes.setObject("Filter2", filter2_);
    return MidiMessageFilter::saveAttributes(attributes);
}

bool MidiCombinedMessageFilter::loadAttributes(FAttributes& attributes)
{
    // Unlike the objects in read, these are treated as borrowed: replace retains them and nothing
    // is released here.
    auto* filter1 = dynamic_cast<MidiMessageFilter*>(attributes.getObject("Filter1", "MidiMessageFilter"));
    auto* filter2 = dynamic_cast<MidiMessageFilter*>(attributes.getObject("Filter2", "MidiMessageFilter"));
    // A filter made of itself would never end a search.
    if (!filter1 || !filter2 || filter1 == this || filter2 == this || !MidiMessageFilter::loadAttributes(attributes))
        return false;
    // A missing type stands for 0, which sets no condition on order or gap.
    int32_t type = 0;
    attributes.getInt32("Type", type);
    type_ = type;
    replace(filter1_, filter1);
    replace(filter2_, filter2);
    return true;
}

// ---- standard

MidiStandardMessageFilter::MidiStandardMessageFilter(MidiMessageFilter* filter, const char* name, int32_t tag)
    : name_(name ? name : ""), tag_(tag)
{
    wrap(filter);
}

MidiStandardMessageFilter::MidiStandardMessageFilter(MidiSimpleMessageFilter* filter, const char* name,
                                                     MidiSimpleMessageValue* slot, int64_t number, int32_t tag)
    : name_(name ? name : ""), tag_(tag)
{
    // Fixing works on a clone because the given filter is shared: the catalogue passes the same
    // control change template for one controller after another, and a number fixed in it would
    // carry over to the next.
    auto* fixed = filter ? static_cast<MidiSimpleMessageFilter*>(filter->clone()) : nullptr;
    if (fixed)
        fixed->fixValue(slot, number);
    wrap(fixed);
    if (fixed)
        fixed->release();
}

// Registering comes last, once the filter and the checksum are in place. The copy constructor does
// not pass through here, so it registers nothing.
void MidiStandardMessageFilter::wrap(MidiMessageFilter* filter)
{
    replace(filter_, filter);
    setChecksum(filter_ ? filter_->getChecksum() : nullptr);
    if (MidiFilterRegistry* registry = MidiFilterRegistry::get())
        registry->addFilter(this);
}

MidiStandardMessageFilter::MidiStandardMessageFilter(const MidiStandardMessageFilter& other)
    : MidiMessageFilter(other), name_(other.name_), tag_(other.tag_)
{
    replace(filter_, other.filter_);
}

MidiStandardMessageFilter::~MidiStandardMessageFilter() { replace<MidiMessageFilter>(filter_, nullptr); }

MidiKnownMessage* MidiStandardMessageFilter::createMessage() const
{
    return filter_ ? renamed(filter_->createMessage(), this) : nullptr;
}

MidiKnownMessage* MidiStandardMessageFilter::findMessage(const MidiMessage& buffer, int32_t occurrence) const
{
    return filter_ ? renamed(filter_->findMessage(buffer, occurrence), this) : nullptr;
}

int32_t MidiStandardMessageFilter::getValueCount() const { return filter_ ? filter_->getValueCount() : 0; }
// A change made here reaches the wrapped filter itself, and with it whoever else shares that
// filter, such as the catalogue's own program change.
bool MidiStandardMessageFilter::addValue(MidiValue* slot) { return filter_ && filter_->addValue(slot); }
bool MidiStandardMessageFilter::removeValue(int32_t index) { return filter_ && filter_->removeValue(index); }
MidiValue* MidiStandardMessageFilter::getValue(int32_t index) const
{
    return filter_ ? filter_->getValue(index) : nullptr;
}
MidiValue* MidiStandardMessageFilter::findValue(int32_t tag) const { return filter_ ? filter_->findValue(tag) : nullptr; }
bool MidiStandardMessageFilter::isChannelMessage() const { return filter_ && filter_->isChannelMessage(); }

bool MidiStandardMessageFilter::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && filter_ && stream->writeInt32(0) && archive.writeString(name_) && stream->writeInt32(tag_) &&
           archive.writeSharedObject(filter_) && MidiMessageFilter::write(archive);
}

bool MidiStandardMessageFilter::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, tag = 0;
    CmStr name;
    if (!stream || !stream->readInt32(version) || !archive.readString(name) || !stream->readInt32(tag))
        return false;
    auto* filter = readFilter<MidiMessageFilter>(archive, "MidiMessageFilter");
    const bool ok = filter && MidiMessageFilter::read(archive);
    if (ok) {
        name_ = name;
        tag_ = tag;
        replace(filter_, filter);
        // Set again after the base read, so that the wrapper follows the wrapped filter's checksum
        // and not the index stored for itself.
        setChecksum(filter_->getChecksum());
    }
    if (filter)
        filter->release();
    return ok;
}

// The base part is left out: slots are added to the wrapped filter, and loadAttributes takes the
// checksum from there.
bool MidiStandardMessageFilter::saveAttributes(FAttributes& attributes)
{
    if (!filter_)
        return false;
    attributes.setString("Info", name_, true);
    attributes.setInt("Tag", tag_);
    attributes.setObject("Filter", filter_);
    return true;
}

bool MidiStandardMessageFilter::loadAttributes(FAttributes& attributes)
{
    auto* filter = dynamic_cast<MidiMessageFilter*>(attributes.getObject("Filter", "MidiMessageFilter"));
    if (!filter || filter == this)
        return false;
    CmStr name;
    attributes.getString("Info", name);
    int32_t tag = -1;
    attributes.getInt32("Tag", tag);
    name_ = name;
    tag_ = tag;
    replace(filter_, filter);
    setChecksum(filter_->getChecksum());
    return true;
}

// ---- specific

MidiSpecificMessageFilter::MidiSpecificMessageFilter(MidiStandardMessageFilter* filter, const char* name,
                                                     int32_t parameterId, int32_t defaultValue, MidiChecksum* checksum)
    : MidiMessageFilter(checksum), name_(name ? name : ""), parameterId_(parameterId), defaultValue_(defaultValue)
{
    replace(filter_, filter);
}

MidiSpecificMessageFilter::MidiSpecificMessageFilter(const MidiSpecificMessageFilter& other)
    : MidiMessageFilter(other), name_(other.name_), parameterId_(other.parameterId_),
      defaultValue_(other.defaultValue_)
{
    replace(filter_, other.filter_);
}

MidiSpecificMessageFilter::~MidiSpecificMessageFilter() { replace<MidiStandardMessageFilter>(filter_, nullptr); }

MidiKnownMessage* MidiSpecificMessageFilter::createMessage() const
{
    return filter_ ? renamed(filter_->createMessage(), this) : nullptr;
}

MidiKnownMessage* MidiSpecificMessageFilter::findMessage(const MidiMessage& buffer, int32_t occurrence) const
{
    return filter_ ? renamed(filter_->findMessage(buffer, occurrence), this) : nullptr;
}

int32_t MidiSpecificMessageFilter::getValueCount() const { return filter_ ? filter_->getValueCount() : 0; }

// Matches by pointer, so the condition must test the very slot object the wrapped filter holds; an
// equal copy does not count. If several test the same slot, the first is returned.
MidiValue* MidiSpecificMessageFilter::conditionOn(const MidiValue* slot) const
{
    for (MidiValue* value : values_)
        if (auto* condition = dynamic_cast<MidiValueCondition*>(value); condition && condition->getTested() == slot)
            return condition;
    return nullptr;
}

// Takes conditions only, and only those that test one of the wrapped filter's slots, because
// getValue and removeValue reach a condition through the slot it tests.
bool MidiSpecificMessageFilter::addValue(MidiValue* slot)
{
    auto* condition = dynamic_cast<MidiValueCondition*>(slot);
    if (!condition || !filter_)
        return false;
    for (int32_t i = 0; i < filter_->getValueCount(); ++i)
        if (filter_->getValue(i) == condition->getTested())
            return MidiMessageFilter::addValue(condition);
    return false;
}

// index counts the wrapped filter's slots, not the conditions. The condition on that slot goes and
// the slot stays, so getValueCount does not change and getValue then returns the plain slot, or
// the next condition on it.
bool MidiSpecificMessageFilter::removeValue(int32_t index)
{
    MidiValue* condition = filter_ ? conditionOn(filter_->getValue(index)) : nullptr;
    auto found = std::find(values_.begin(), values_.end(), condition);
    if (!condition || found == values_.end())
        return false;
    (*found)->release();
    values_.erase(found);
    return true;
}

// Puts the condition in place of the slot it tests. With two slots and a condition on the second,
// index 0 gives the plain slot and index 1 the condition, and the count stays 2.
MidiValue* MidiSpecificMessageFilter::getValue(int32_t index) const
{
    MidiValue* slot = filter_ ? filter_->getValue(index) : nullptr;
    MidiValue* condition = slot ? conditionOn(slot) : nullptr;
    return condition ? condition : slot;
}

MidiValue* MidiSpecificMessageFilter::findValue(int32_t tag) const
{
    MidiValue* slot = filter_ ? filter_->findValue(tag) : nullptr;
    MidiValue* condition = slot ? conditionOn(slot) : nullptr;
    return condition ? condition : slot;
}

bool MidiSpecificMessageFilter::isChannelMessage() const { return filter_ && filter_->isChannelMessage(); }

bool MidiSpecificMessageFilter::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && filter_ && stream->writeInt32(0) && archive.writeString(name_) &&
           stream->writeInt32(parameterId_) && stream->writeInt32(defaultValue_) &&
           archive.writeSharedObject(filter_) && MidiMessageFilter::write(archive);
}

bool MidiSpecificMessageFilter::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, parameterId = 0, defaultValue = 0;
    CmStr name;
    // Unlike the other filters, this one refuses to be read without a registry, before anything is
    // taken from the stream.
    if (!stream || !MidiFilterRegistry::get() || !stream->readInt32(version) || !archive.readString(name) ||
        !stream->readInt32(parameterId) || !stream->readInt32(defaultValue))
        return false;
    auto* filter = readFilter<MidiStandardMessageFilter>(archive, "MidiStandardMessageFilter");
    const bool ok = filter && MidiMessageFilter::read(archive);
    if (ok) {
        name_ = name;
        parameterId_ = parameterId;
        defaultValue_ = defaultValue;
        replace(filter_, filter);
    }
    if (filter)
        filter->release();
    return ok;
}

// MidiMessageFilter comes first, being the parent the other four name. It gets no creating
// function, while the four get one that makes a default instance.
void registerMidiMessageFilterClasses()
{
    registerClass<MidiMessageFilter>(FShared::classRecord(), nullptr);
    registerClass<MidiSimpleMessageFilter>(MidiMessageFilter::classRecord(),
                                           &createDefaultInstance<MidiSimpleMessageFilter>);
    registerClass<MidiCombinedMessageFilter>(MidiMessageFilter::classRecord(),
                                             &createDefaultInstance<MidiCombinedMessageFilter>);
    registerClass<MidiStandardMessageFilter>(MidiMessageFilter::classRecord(),
                                             &createDefaultInstance<MidiStandardMessageFilter>);
    registerClass<MidiSpecificMessageFilter>(MidiMessageFilter::classRecord(),
                                             &createDefaultInstance<MidiSpecificMessageFilter>);
}

} // namespace lumetra
