/*
 * Serialises queued sync, MIDI and data records into the low bits of one audio channel's sample
 * words and rebuilds packets from such bits on the way in. Any record starts in a queue as a
 * finished wire image; encode then pulls it out bit by bit through two lanes, and decode feeds the
 * arriving bits to two receivers that hunt for the marker and hand complete packets to the
 * registered receiver. Both directions share the block time that decode stores, so decode comes
 * before encode in each block. A lane that has begun a record finishes it before taking another.
 */
#include "engine/bsio/SkarnChannel.h"

#include <cstring>
#include <ctime>

namespace lumetra {

namespace {

enum : int32_t { kSyncQueue = 0, kMidiQueue = 1, kDataQueue = 2 };
// A new bit enters the 16-bit shift register at the top and moves down, so the first byte on the
// wire, 0xB8, ends up in the low half.
constexpr uint16_t kMarkerAsReceived = 0x3EB8; // 0xB8, 0x3E arriving least significant bit first
constexpr int32_t kSyncBytes = 8;
constexpr int32_t kMidiBytes = 12;

uint8_t ownStationId()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto micros = uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
    return skarnStationIdFromSeconds(uint32_t(micros / 1000000u));
}

// The result sits in the low stride * 8 bits, so bit numbers from layoutFor hold for both byte
// orders; storeWord is the exact inverse.
uint32_t loadWord(const uint8_t* p, int32_t stride, bool bigEndian)
{
    uint32_t word = 0;
    for (int32_t i = 0; i < stride; ++i)
        word |= uint32_t(p[bigEndian ? stride - 1 - i : i]) << (8 * i);
    return word;
}

void storeWord(uint8_t* p, int32_t stride, bool bigEndian, uint32_t word)
{
    for (int32_t i = 0; i < stride; ++i)
        p[bigEndian ? stride - 1 - i : i] = uint8_t(word >> (8 * i));
}

// The little-endian fields of a received packet in host order, in place.
void toHostOrder(uint8_t* packet, int32_t from, int32_t to)
{
    for (int32_t offset = from; offset < to; offset += 4) {
        const uint32_t value = skarnReadLittle32(packet + offset);
        std::memcpy(packet + offset, &value, 4);
    }
}

// For a data record this reads the length field while it is still in wire order, and so must not
// be used on a packet that feed has already converted.
int32_t wireLength(const uint8_t* wire)
{
    switch (wire[kSkarnTypeOffset] & 7) {
    case kSkarnSyncPacket: return kSyncBytes;
    case kSkarnMidiPacket: return kMidiBytes;
    default: return kSkarnDataHeaderBytes + int32_t(skarnReadLittle32(wire + kSkarnLengthOffset));
    }
}

void writeHead(uint8_t* wire, uint8_t type, uint8_t station, uint32_t time)
{
    wire[0] = uint8_t(kSkarnPacketMarker >> 8);
    wire[1] = uint8_t(kSkarnPacketMarker & 0xFF);
    wire[kSkarnTypeOffset] = type;
    wire[kSkarnStationOffset] = station;
    skarnWriteLittle32(wire + kSkarnTimeOffset, time);
}

} // namespace

// Ids 0, 1, 254 and 255 are remapped: 0 gives 2 and 1 gives 4, while 254 stays at 254 and 255
// becomes 0 after the first step, so the second test turns both into 2.
uint8_t skarnStationIdFromSeconds(uint32_t seconds)
{
    uint32_t id = seconds & 0xFF;
    if (id < 2 || id > 253)
        id = ((id + 1) * 2) & 0xFE;
    if (id < 2 || id > 253)
        id = 2;
    return uint8_t(id);
}

uint32_t skarnReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void skarnWriteLittle32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

SkarnChannel::SkarnChannel() : SkarnChannel(ownStationId()) {}

SkarnChannel::SkarnChannel(uint8_t stationId) : stationId_(stationId)
{
    // Each buffer holds the largest packet, so decode never has to allocate on the audio thread.
    receive1_.buffer.reset(new uint8_t[kSkarnReceiveBytes]());
    receive2_.buffer.reset(new uint8_t[kSkarnReceiveBytes]());
}

SkarnChannel::~SkarnChannel() = default;

void SkarnChannel::setBandwidthBits(int32_t bits)
{
    // With the link bit, 23 more bits fill the 24 valid bits that layoutFor demands, so no lane 2
    // bit can reach the padding.
    wideBits_.store(bits < 0 ? 0 : bits > 23 ? 23 : bits, std::memory_order_relaxed);
}

uint32_t SkarnChannel::droppedRecords() const
{
    return syncQueue_.dropped() + midiQueue_.dropped() + dataQueue_.dropped();
}

// A 24-bit word without padding puts the link bit at bit 0, a full 32-bit word at bit 8 (32 - 24 -
// 0), and a 32-bit word with 8 padding bits at bit 0 again. Lane 2 uses the bits directly above
// it.
bool SkarnChannel::layoutFor(int32_t containerBits, int32_t paddingBits, bool bigEndian, Layout* layout)
{
    if (containerBits < 24 || containerBits > 32 || (containerBits & 7) != 0 || paddingBits < 0 ||
        containerBits - paddingBits < 24)
        return false;
    // The link bit is the 24th below the top of the valid sample.
    *layout = {containerBits / 8, containerBits - 24 - paddingBits, bigEndian};
    return true;
}

bool SkarnChannel::queueSync(double position, uint8_t flags)
{
    if (!isActive())
        return false;
    const double stamp = blockTime_;
    return syncQueue_.push([&](SmallRecord& r) {
        // The block time is kept with the record so that takeNext can advance the position by
        // however long the record waited in the queue.
        r.stamp = stamp;
        writeHead(r.wire, uint8_t(kSkarnSyncPacket | (flags & kSkarnPacketFlag)), stationId_,
                  uint32_t(int32_t(position)));
    });
}

bool SkarnChannel::queueMidi(double time, const uint8_t bytes[4], int32_t station, bool flag)
{
    if (!isActive())
        return false;
    const double stamp = blockTime_;
    // A forwarded packet keeps the station it came from; that is how its originator recognises it
    // after a full round and stops passing it on.
    const uint8_t origin = station <= 0 ? stationId_ : uint8_t(station);
    const uint32_t value = time < 0 ? kSkarnNoTime : uint32_t(int64_t(time));
    return midiQueue_.push([&](SmallRecord& r) {
        r.stamp = stamp;
        writeHead(r.wire, uint8_t(kSkarnMidiPacket | (flag ? kSkarnPacketFlag : 0)), origin, value);
        std::memcpy(r.wire + kSkarnMidiOffset, bytes, 4);
    });
}

bool SkarnChannel::queueData(const uint8_t* data, int32_t length, uint32_t command, uint32_t sender, int32_t target)
{
    // The upper limit keeps the copy inside the record and matches what feed accepts at the other
    // end.
    if (!isActive() || length < 0 || length > kSkarnMaxDataBytes || (length > 0 && !data))
        return false;
    const double stamp = blockTime_;
    return dataQueue_.push([&](DataRecord& r) {
        r.stamp = stamp;
        writeHead(r.wire, kSkarnDataPacket, stationId_, 0);
        const uint32_t header[6] = {uint32_t(length), kSkarnDataTag, uint32_t(target < 0 ? 0 : target), sender,
                                    command, 8};
        for (int i = 0; i < 6; ++i)
            skarnWriteLittle32(r.wire + kSkarnLengthOffset + 4 * i, header[i]);
        if (length > 0)
            std::memcpy(r.wire + kSkarnDataOffset, data, size_t(length));
    });
}

void SkarnChannel::discardQueued()
{
    // Tickets only grow, so storing the next one marks everything queued so far as stale without
    // touching the slots. The reader gives them back itself, because only it may take from a
    // queue.
    syncDiscard_.store(syncQueue_.nextTicket(), std::memory_order_release);
    midiDiscard_.store(midiQueue_.nextTicket(), std::memory_order_release);
    dataDiscard_.store(dataQueue_.nextTicket(), std::memory_order_release);
}

// The reader's next record queued since the last discard; the ones before it go back
// unsent (at most a queue's worth, so the audio thread's pass stays bounded).
template <typename Queue>
auto* SkarnChannel::takeCurrent(Queue& queue, const std::atomic<size_t>& discardBefore, size_t* ticket)
{
    for (;;) {
        auto* record = queue.take(ticket);
        if (!record || *ticket >= discardBefore.load(std::memory_order_acquire))
            return record;
        queue.release(*ticket);
    }
}

// Sync goes before MIDI and MIDI before data, but only between records: the largest data packet
// occupies lane 1 for 16352 * 8 = 130816 frames, and a sync queued meanwhile waits for it.
bool SkarnChannel::takeNext(Sender& sender, bool midiOnly, int32_t frame)
{
    size_t ticket = 0;
    if (!midiOnly) {
        if (SmallRecord* r = takeCurrent(syncQueue_, syncDiscard_, &ticket)) {
            // The time is the sender's position as the first bit leaves.
            const uint32_t time = skarnReadLittle32(r->wire + kSkarnTimeOffset);
            // A sync queued with position 1000 at block time 48000 that starts at frame 10 of the
            // block at 48512 has waited 522 samples and leaves with 1522.
            const auto passed = int64_t(double(frame) + blockTime_ - r->stamp);
            skarnWriteLittle32(r->wire + kSkarnTimeOffset, uint32_t(int64_t(time) + passed));
            sender = {r->wire, ticket, kSyncQueue, kSyncBytes, 0, 0};
            return true;
        }
    }
    if (SmallRecord* r = takeCurrent(midiQueue_, midiDiscard_, &ticket)) {
        sender = {r->wire, ticket, kMidiQueue, kMidiBytes, 0, 0};
        return true;
    }
    if (!midiOnly) {
        if (DataRecord* r = takeCurrent(dataQueue_, dataDiscard_, &ticket)) {
            sender = {r->wire, ticket, kDataQueue, wireLength(r->wire), 0, 0};
            return true;
        }
    }
    return false;
}

// The record's next bit, or -1 once it is through (its slot is given back then).
int SkarnChannel::nextBit(Sender& sender)
{
    if (!sender.wire)
        return -1;
    const int bit = (sender.wire[sender.byteIndex] >> sender.bitIndex) & 1;
    if (++sender.bitIndex == 8) {
        sender.bitIndex = 0;
        // The slot may be overwritten as soon as it is released, so the last bit is read above and
        // the pointer cleared here. Releasing by ticket lets the two lanes finish their MIDI
        // records in either order.
        if (++sender.byteIndex == sender.length) {
            switch (sender.queue) {
            case kSyncQueue: syncQueue_.release(sender.ticket); break;
            case kMidiQueue: midiQueue_.release(sender.ticket); break;
            default: dataQueue_.release(sender.ticket); break;
            }
            sender.wire = nullptr;
            recordsSent_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return bit;
}

void SkarnChannel::encode(uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits, bool bigEndian)
{
    Layout layout{};
    if (!isActive() || !buffer || frames <= 0 || !layoutFor(containerBits, paddingBits, bigEndian, &layout))
        return;
    // Read once, so the lane width cannot change in the middle of a block.
    const int32_t k = bandwidthBits();
    const uint32_t lane1Mask = 1u << layout.linkBit;
    bool lane1Idle = false;
    for (int32_t frame = 0; frame < frames; ++frame) {
        uint8_t* p = buffer + size_t(frame) * size_t(layout.stride);
        uint32_t word = loadWord(p, layout.stride, layout.bigEndian);
        // Lane 1: once every queue is empty, the rest of the block carries zeros.
        if (!lane1Idle && !lane1_.wire && !takeNext(lane1_, false, frame))
            lane1Idle = true;
        const int bit1 = lane1Idle ? 0 : nextBit(lane1_);
        word = bit1 > 0 ? word | lane1Mask : word & ~lane1Mask;
        // Lane 2: k bits a frame, MIDI only; a record's last group may be partial.
        if (k > 0) {
            // A record starts only at a frame boundary. With k = 23 a MIDI packet's 96 bits take
            // five frames, the fifth carrying 4 bits and 19 zeros.
            if (!lane2_.wire)
                takeNext(lane2_, true, frame);
            for (int32_t j = 1; j <= k; ++j) {
                const uint32_t mask = 1u << (layout.linkBit + j);
                const int bit = nextBit(lane2_);
                word = bit > 0 ? word | mask : word & ~mask;
            }
        }
        storeWord(p, layout.stride, layout.bigEndian, word);
    }
}

void SkarnChannel::feed(Receiver& r, int bit, int32_t frame)
{
    // While hunting, the window slides one bit at a time, so a packet may begin at any bit of the
    // stream.
    if (!r.inPacket) {
        r.shift = uint16_t((r.shift >> 1) | (bit << 15));
        if (r.shift == kMarkerAsReceived) {
            r.start = blockTime_ + double(frame) - 16.0;
            r.buffer[0] = uint8_t(kSkarnPacketMarker >> 8);
            r.buffer[1] = uint8_t(kSkarnPacketMarker & 0xFF);
            r.byteCount = 2;
            r.bitCount = 0;
            r.accumulator = 0;
            r.expected = 0;
            r.inPacket = true;
        }
        return;
    }
    r.accumulator = uint8_t((r.accumulator >> 1) | (bit << 7));
    if (++r.bitCount < 8)
        return;
    r.bitCount = 0;
    uint8_t* packet = r.buffer.get();
    packet[r.byteCount++] = r.accumulator;
    const int type = packet[kSkarnTypeOffset] & 7;
    bool complete = false;
    // The time field is converted here for every type, since all packets pass through 8 bytes.
    // Types other than MIDI and data are complete at this point, unknown ones included.
    if (r.byteCount == kSyncBytes) {
        toHostOrder(packet, kSkarnTimeOffset, kSyncBytes);
        complete = type != kSkarnMidiPacket && type != kSkarnDataPacket;
    } else if (r.byteCount == kMidiBytes && type == kSkarnMidiPacket) {
        complete = true;
    } else if (r.byteCount == kSkarnDataHeaderBytes) {
        toHostOrder(packet, kSkarnLengthOffset, kSkarnDataHeaderBytes);
        uint32_t length = 0, tag = 0;
        std::memcpy(&length, packet + kSkarnLengthOffset, 4);
        std::memcpy(&tag, packet + kSkarnTagOffset, 4);
        // The length is checked while unsigned and before it is used, which keeps byteCount within
        // the receive buffer: 32 + 16320 is exactly its size.
        if (length > uint32_t(kSkarnMaxDataBytes) || tag != kSkarnDataTag) {
            r.inPacket = false; // not a packet after all: hunt again
            r.shift = 0;
            return;
        }
        r.expected = kSkarnDataHeaderBytes + int32_t(length);
        // An empty data packet must end here, because byteCount would already be past the expected
        // size at the next byte.
        complete = length == 0;
    } else if (r.expected > 0 && r.byteCount == r.expected) {
        complete = true;
    }
    if (!complete)
        return;
    r.inPacket = false;
    // Clearing the window means the next marker has to arrive as 16 fresh bits.
    r.shift = 0;
    packetsReceived_.fetch_add(1, std::memory_order_relaxed);
    if (receiver_)
        receiver_->receivePacket(packet, r.start);
}

void SkarnChannel::decode(const uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits,
                          bool bigEndian, double blockPosition)
{
    // Stored before the checks, so the clock moves on even for a block that carries nothing.
    blockTime_ = blockPosition;
    Layout layout{};
    if (!isActive() || !buffer || frames <= 0 || !layoutFor(containerBits, paddingBits, bigEndian, &layout))
        return;
    const int32_t k = bandwidthBits();
    for (int32_t frame = 0; frame < frames; ++frame) {
        const uint32_t word = loadWord(buffer + size_t(frame) * size_t(layout.stride), layout.stride, layout.bigEndian);
        feed(receive1_, int((word >> layout.linkBit) & 1), frame);
        // Same bit order as encode, lowest first; both ends need the same width, or the lane 2
        // stream comes out scrambled.
        for (int32_t j = 1; j <= k; ++j)
            feed(receive2_, int((word >> (layout.linkBit + j)) & 1), frame);
    }
}

} // namespace lumetra
