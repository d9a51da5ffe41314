#pragma once
// The link's data channel: sync, MIDI and data packets carried one bit a frame (lane 1)
// and, in wide bandwidth mode, up to 23 more bits a frame (lane 2, MIDI only) in the sample
// words of one audio channel, round a ring of computers whose outputs feed each other's
// inputs.
//
// Wire image of a packet: marker bytes 0xB8 0x3E, type byte (bits 0-2 the type, bit 3 a
// flag), station id, a 32-bit time; MIDI adds 4 bytes, data 24 header bytes (length, tag,
// target, sender word, command, 8) and the data. Numbers after the marker travel least
// significant byte first and every byte least significant bit first. There is no checksum.
//
// Threads: encode, decode and sync queueing on the audio thread; MIDI from the thread that
// plays the link ports and, forwarded, from the audio thread; data from the main thread.
// The queues never block: a full queue drops the new record and counts it.

#include "engine/bsio/SkarnQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace lumetra {

constexpr uint16_t kSkarnPacketMarker = 0xB83E;
constexpr uint32_t kSkarnDataTag = 0x554E3D01;
constexpr int32_t kSkarnMaxDataBytes = 16320;
constexpr int32_t kSkarnDataHeaderBytes = 32;
constexpr int32_t kSkarnReceiveBytes = kSkarnDataHeaderBytes + kSkarnMaxDataBytes; // 16352
constexpr uint32_t kSkarnNoTime = 0xFFFFFFFFu;

enum : uint8_t { kSkarnSyncPacket = 1, kSkarnMidiPacket = 6, kSkarnDataPacket = 7, kSkarnPacketFlag = 0x08 };

// Offsets in a packet's wire image (from the marker).
enum : int32_t {
    kSkarnTypeOffset = 2,
    kSkarnStationOffset = 3,
    kSkarnTimeOffset = 4,
    kSkarnMidiOffset = 8,
    kSkarnLengthOffset = 8,
    kSkarnTagOffset = 12,
    kSkarnTargetOffset = 16,
    kSkarnSenderOffset = 20,
    kSkarnCommandOffset = 24,
    kSkarnDataOffset = 32,
};

// Whoever takes complete packets (the engine's tap). `packet` is the wire image with its
// time field and data header words in host order; `start` the sample position at which its
// first bit arrived.
class SkarnReceiver {
public:
    virtual void receivePacket(const uint8_t* packet, double start) = 0;

protected:
    ~SkarnReceiver() = default;
};

// The station id a computer takes from its up-time in whole seconds: 2..253.
uint8_t skarnStationIdFromSeconds(uint32_t seconds);

// Reads and writes a 32-bit value least significant byte first.
uint32_t skarnReadLittle32(const uint8_t* p);
void skarnWriteLittle32(uint8_t* p, uint32_t value);

class SkarnChannel {
public:
    static constexpr size_t kSyncSlots = 64;
    static constexpr size_t kMidiSlots = 1024;
    static constexpr size_t kDataSlots = 256;

    // Draws the station id from the up-time clock.
    SkarnChannel();
    explicit SkarnChannel(uint8_t stationId);
    ~SkarnChannel();
    SkarnChannel(const SkarnChannel&) = delete;
    SkarnChannel& operator=(const SkarnChannel&) = delete;

    // Bits of lane 2 per sample word (BandwidthBits - 1); limited to 0..23.
    void setBandwidthBits(int32_t bits);
    int32_t bandwidthBits() const { return wideBits_.load(std::memory_order_relaxed); }
    void setActive(bool on) { active_.store(on, std::memory_order_release); }
    bool isActive() const { return active_.load(std::memory_order_acquire); }
    void setFollowSync(bool on) { followSync_.store(on, std::memory_order_relaxed); }
    bool followsSync() const { return followSync_.load(std::memory_order_relaxed); }
    void setReceiver(SkarnReceiver* receiver) { receiver_ = receiver; }
    uint8_t getStationId() const { return stationId_; }

    // Audio thread, once per block. Words of fewer than 24 container bits, or 32-bit words
    // with more than 8 bits of top padding, carry nothing.
    void decode(const uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits, bool bigEndian,
                double blockPosition);
    void encode(uint8_t* buffer, int32_t frames, int32_t containerBits, int32_t paddingBits, bool bigEndian);

    // False while inactive or when the queue is full (the record is dropped and counted).
    bool queueData(const uint8_t* data, int32_t length, uint32_t command, uint32_t sender, int32_t target);
    bool queueSync(double position, uint8_t flags);
    // `station` <= 0: this computer's.
    bool queueMidi(double time, const uint8_t bytes[4], int32_t station, bool flag);

    uint32_t recordsSent() const { return recordsSent_.load(std::memory_order_relaxed); }
    // A data packet queued has not gone out whole yet.
    bool dataPending() const { return !dataQueue_.drained(); }
    uint32_t packetsReceived() const { return packetsReceived_.load(std::memory_order_relaxed); }
    // Records refused because their queue was full, over the three queues.
    uint32_t droppedRecords() const;
    // Any thread. The records queued so far and not yet going out are given back unsent by
    // the reader instead (a record already on its way is finished): they were queued by a
    // link that is gone.
    void discardQueued();

private:
    struct SmallRecord {
        double stamp;
        uint8_t wire[32];
    };
    struct DataRecord {
        double stamp;
        uint8_t wire[kSkarnReceiveBytes];
    };
    struct Sender {
        uint8_t* wire = nullptr; // null: idle
        size_t ticket = 0;
        int32_t queue = 0;
        int32_t length = 0;
        int32_t byteIndex = 0;
        int32_t bitIndex = 0;
    };
    struct Receiver {
        uint16_t shift = 0;
        bool inPacket = false;
        int32_t bitCount = 0;
        int32_t byteCount = 0;
        uint8_t accumulator = 0;
        int32_t expected = 0;
        double start = 0.0;
        std::unique_ptr<uint8_t[]> buffer;
    };
    struct Layout {
        int32_t stride;
        int32_t linkBit; // bit of the container word, counted from its least significant
        bool bigEndian;
    };

    static bool layoutFor(int32_t containerBits, int32_t paddingBits, bool bigEndian, Layout* layout);
    template <typename Queue>
    static auto* takeCurrent(Queue& queue, const std::atomic<size_t>& discardBefore, size_t* ticket);
    bool takeNext(Sender& sender, bool midiOnly, int32_t frame);
    int nextBit(Sender& sender);
    void feed(Receiver& receiver, int bit, int32_t frame);

    SkarnQueue<SmallRecord, kSyncSlots> syncQueue_;
    SkarnQueue<SmallRecord, kMidiSlots> midiQueue_;
    SkarnQueue<DataRecord, kDataSlots> dataQueue_;
    Sender lane1_;
    Sender lane2_;
    Receiver receive1_;
    Receiver receive2_;
    double blockTime_ = 0.0;
    SkarnReceiver* receiver_ = nullptr;
    std::atomic<int32_t> wideBits_{0};
    std::atomic<bool> active_{false};
    std::atomic<bool> followSync_{false};
    uint8_t stationId_;
    std::atomic<uint32_t> recordsSent_{0};
    std::atomic<uint32_t> packetsReceived_{0};
    // Tickets below these are records discardQueued gave up.
    std::atomic<size_t> syncDiscard_{0};
    std::atomic<size_t> midiDiscard_{0};
    std::atomic<size_t> dataDiscard_{0};
};

} // namespace lumetra
