/*
 * Reads and writes packet lists in flat memory. A reader starts with first and goes on with next;
 * both go through one bounds-checked read that moves a cursor kept in the list object, so one
 * object serves one walk at a time. The builder appends packets in the same layout and rewrites
 * the count after each.
 */
#include "platform/midi/PacketList.h"

#include <cstring>

namespace lumetra::midi {

uint32_t PacketList::claimedCount() const
{
    if (!bytes_ || size_ < kListHeaderSize)
        return 0;
    uint32_t count = 0;
    // Copied with memcpy because the bytes need not be aligned; packed packets often aren't.
    std::memcpy(&count, bytes_, sizeof count);
    return count;
}

// On failure neither the packet nor the cursor changes.
bool PacketList::readAt(size_t offset, uint32_t index, Packet& packet) const
{
    if (index >= claimedCount())
        return false;
    // The offset is tested first, since size_ - offset would wrap around if it were larger.
    if (offset > size_ || size_ - offset < kPacketHeaderSize)
        return false;
    uint64_t stamp = 0;
    uint16_t length = 0;
    std::memcpy(&stamp, bytes_ + offset, sizeof stamp);
    std::memcpy(&length, bytes_ + offset + 8, sizeof length);
    const size_t dataOffset = offset + kPacketHeaderSize;
    // In a 20-byte list the first packet starts at 4 and its data at 14, so a length of 6 fits and
    // 7 is refused.
    if (size_ - dataOffset < length)
        return false;
    packet.timeStamp = stamp;
    packet.length = length;
    packet.data = bytes_ + dataOffset;
    nextOffset_ = dataOffset + length;
    nextIndex_ = index + 1;
    return true;
}

// Moves the shared cursor, so call it before a walk, not during one. Bytes after the last claimed
// packet don't matter.
bool PacketList::holdsWhatItClaims() const
{
    uint32_t readable = 0;
    Packet packet;
    for (bool more = first(packet); more; more = next(packet))
        ++readable;
    return readable == claimedCount();
}

bool PacketList::first(Packet& packet) const { return readAt(kListHeaderSize, 0, packet); }

bool PacketList::next(Packet& packet) const
{
    // A packet that is not the last one read has no known successor.
    if (!packet.data || nextIndex_ == 0 || packet.data + packet.length != bytes_ + nextOffset_)
        return false;
    return readAt(nextOffset_, nextIndex_, packet);
}

PacketListBuilder::PacketListBuilder(void* buffer, size_t capacity)
    : buffer_(static_cast<uint8_t*>(buffer)), capacity_(capacity)
{
    clear();
}

void PacketListBuilder::clear()
{
    count_ = 0;
    used_ = 0;
    // With a smaller buffer used_ stays 0, which makes every add fail and leaves the buffer
    // untouched.
    if (capacity_ >= kListHeaderSize) {
        std::memset(buffer_, 0, capacity_);
        used_ = kListHeaderSize;
    }
}

bool PacketListBuilder::add(uint64_t timeStamp, const uint8_t* data, uint16_t length)
{
    if (used_ < kListHeaderSize || capacity_ - used_ < kPacketHeaderSize + length)
        return false;
    std::memcpy(buffer_ + used_, &timeStamp, sizeof timeStamp);
    std::memcpy(buffer_ + used_ + 8, &length, sizeof length);
    if (length)
        std::memcpy(buffer_ + used_ + kPacketHeaderSize, data, length);
    // Three data bytes take 13: used_ goes from 4 to 17, then to 30 for a second such packet.
    used_ += kPacketHeaderSize + length;
    ++count_;
    std::memcpy(buffer_, &count_, sizeof count_);
    return true;
}

} // namespace lumetra::midi
