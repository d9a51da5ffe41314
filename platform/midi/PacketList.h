#pragma once
// MIDI packet lists: a 32-bit packet count, then per packet a 64-bit host-time stamp, a
// 16-bit length and that many bytes, packed, in host byte order (lists live in memory only).
// Readers never trust a count or a length: every packet is checked against the bytes that
// remain in the list, and a packet that runs past the end ends the list.

#include <cstddef>
#include <cstdint>

namespace lumetra::midi {

// Size of a list's header and of a packet's header.
constexpr size_t kListHeaderSize = 4;
constexpr size_t kPacketHeaderSize = 10;

struct Packet {
    uint64_t timeStamp = 0; // host time in nanoseconds; 0 means "now"
    uint16_t length = 0;
    const uint8_t* data = nullptr;
};

// A list as bytes, read packet by packet.
class PacketList {
public:
    PacketList(const void* bytes, size_t size) : bytes_(static_cast<const uint8_t*>(bytes)), size_(size) {}

    const uint8_t* bytes() const { return bytes_; }
    size_t size() const { return size_; }
    // The count the list claims (0 when the list cannot hold one).
    uint32_t claimedCount() const;
    // Whether every packet the list claims lies within its bytes.
    bool holdsWhatItClaims() const;

    // The first packet; false when the list claims none or its first packet does not fit.
    bool first(Packet& packet) const;
    // The packet after `packet` (which first or next gave); false after the last packet
    // the list claims, or when the next one does not fit in what remains.
    bool next(Packet& packet) const;

private:
    bool readAt(size_t offset, uint32_t index, Packet& packet) const;

    const uint8_t* bytes_;
    size_t size_;
    // Where the next packet starts and its index; the list is read forwards only.
    mutable size_t nextOffset_ = 0;
    mutable uint32_t nextIndex_ = 0;
};

// Builds a list in a caller's buffer without allocating.
class PacketListBuilder {
public:
    PacketListBuilder(void* buffer, size_t capacity);

    // Empties the list (count 0).
    void clear();
    // Appends a packet; false (and nothing added) when it does not fit.
    bool add(uint64_t timeStamp, const uint8_t* data, uint16_t length);

    PacketList list() const { return PacketList(buffer_, used_); }
    size_t used() const { return used_; }
    uint32_t count() const { return count_; }

private:
    uint8_t* buffer_;
    size_t capacity_;
    size_t used_ = 0;
    uint32_t count_ = 0;
};

} // namespace lumetra::midi
