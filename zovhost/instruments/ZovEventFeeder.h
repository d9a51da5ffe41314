#pragma once
// The MIDI input of a ZOV instrument: messages stamped in samples on the engine's time line
// are kept sorted by time and handed to the plug-in, block by block, as ZOV 2 MIDI events.
//
// Threads. `add` may be called from any number of threads at once (the instrument's MIDI
// input, the transport's timer): it pushes into a bounded lock-free ring and never waits. The
// audio thread alone owns the time-sorted pool: `deliver` (and `take`) first move what the
// ring holds into it, as far as the pool has room. Nothing is lost silently: a message that
// finds the ring full (or a flush's release that finds the pool full) is counted, and the
// main thread's idle pass reports the count. `flush` and `reset`
// only leave a request that the next delivery carries out, so two flushes before it act
// once. Nothing on the delivery path allocates, locks or waits.

#include <atomic>
#include <cstdint>
#include <memory>

#include "include/zov2/zov2.h"

namespace lumetra {

class ANEffect;

// One queued MIDI message: status, two data bytes and an extra byte (a detune in cents for
// note-ons, else the low four bits reach the plug-in as the fourth MIDI byte).
struct ZovMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t extra = 0;
};

class ZovEventQueue {
public:
    static constexpr int32_t kPoolSize = 1024;
    // The source of a message stamped on the device's frame line (a key played in, its
    // echoes): it plays by the device's frames, which run on while the transport stands.
    static constexpr uint8_t kLiveSource = 0x80;
    // The ring between the producers and the audio thread (a power of two).
    static constexpr int32_t kRingSize = 1024;

    ZovEventQueue();
    ZovEventQueue(const ZovEventQueue&) = delete;
    ZovEventQueue& operator=(const ZovEventQueue&) = delete;
    virtual ~ZovEventQueue();

    // Any thread. False (and counted) when the ring is full.
    virtual bool add(ZovMessage message, int32_t time, uint8_t source);
    // Audio thread. The earliest message below `limit` whose source is `filter` (0: any);
    // false when there is none.
    virtual bool take(int32_t limit, ZovMessage& message, int32_t& time, uint8_t filter);
    // Any thread: everything queued so far is dropped before the next take.
    virtual void reset();

    // Main thread: the messages lost since the last call.
    int64_t takeOverflowCount() { return overflows_.exchange(0, std::memory_order_acq_rel); }
    // Audio thread: messages in the sorted pool (the ring not counted).
    int32_t pooledCount() const { return pooled_; }

protected:
    // Audio thread: carries out a reset request, then moves the ring into the pool, up to
    // (not including) the ring position `until`.
    void collect(uint64_t until = UINT64_MAX);
    // Any thread: the ring position the next message added takes.
    uint64_t nextPosition() const { return enqueuePosition_.load(std::memory_order_acquire); }
    // Audio thread: take without collecting first.
    bool takeCollected(int32_t limit, ZovMessage& message, int32_t& time, uint8_t filter);
    // Audio thread, without collecting first: the earliest message below `limit` on the
    // device's frame line (source kLiveSource) or, for `live` false, on the song's (any other).
    bool takeCollectedOnLine(int32_t limit, bool live, ZovMessage& message, int32_t& time);
    // Audio thread: straight into the pool; false (and counted) when it is full.
    bool insert(ZovMessage message, int32_t time, uint8_t source);
    void countOverflow() { overflows_.fetch_add(1, std::memory_order_relaxed); }

private:
    struct Node {
        Node* next;
        Node* previous;
        int32_t time;
        ZovMessage message;
        uint8_t source;
    };
    struct Cell {
        std::atomic<uint64_t> sequence;
        int32_t time;
        ZovMessage message;
        uint8_t source;
    };

    struct Staged {
        int32_t time;
        ZovMessage message;
        uint8_t source;
    };

    void clearPool();
    // Takes a free node (there must be one) and links it in before `before` (null: last).
    void linkBefore(Node* before, int32_t time, ZovMessage message, uint8_t source);
    // Sorts the staged messages by time, keeping their order among equal times, and merges
    // them into the pool in one pass.
    void mergeStaged(int32_t count);

    std::unique_ptr<Node[]> nodes_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* free_ = nullptr;
    int32_t pooled_ = 0;

    std::unique_ptr<Staged[]> staged_;
    std::unique_ptr<Staged[]> scratch_;
    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<uint64_t> enqueuePosition_{0};
    alignas(64) uint64_t dequeuePosition_ = 0;
    // Ring positions below the latest reset's mark are dropped when they are collected.
    uint64_t discardBelow_ = 0;
    uint32_t resetsSeen_ = 0;
    std::atomic<uint64_t> resetMark_{0};
    std::atomic<uint32_t> resets_{0};
    std::atomic<int64_t> overflows_{0};
};

class ZovEventFeeder : public ZovEventQueue {
public:
    static constexpr int32_t kBlockEvents = 1024;
    static constexpr int32_t kAllNotesOff = 123;

    // A ZOV 2 event block with room for kBlockEvents pointers.
    struct EventBlock {
        int32_t numEvents = 0;
        intptr_t reserved = 0;
        ZovEvent* events[kBlockEvents] = {};
        ZovEvents* asEvents() { return reinterpret_cast<ZovEvents*>(this); }
    };
    struct SingleEventBlock {
        int32_t numEvents = 1;
        intptr_t reserved = 0;
        ZovEvent* events[2] = {};
        ZovMidiEvent event{};
    };

    ZovEventFeeder();
    ~ZovEventFeeder() override;

    // Main thread, while no delivery runs (the instrument device holds its own lock around
    // delivery). Copies at most 63 characters of the instance's name.
    void setInstance(ANEffect* instance);
    ANEffect* getInstance() const { return instance_.load(std::memory_order_acquire); }
    const char* getInstanceName() const { return instanceName_; }

    // Audio thread, once per processing block: the messages due before blockStart +
    // blockSize on the song's line, and those due before liveStart + blockSize on the
    // device's frame line (at most kBlockEvents together), go to the plug-in in one
    // effProcessEvents, in the order of their frames in the block.
    void deliver(int32_t blockStart, int32_t blockSize, int32_t liveStart = 0);
    // Any thread (a transport stop or jump): the next delivery first sends the releases of
    // the notes whose note-offs were queued before the request and an all-notes-off on every
    // channel. What is queued after the request (the notes of a start that follows) stays.
    void flush();
    // Main thread's idle pass: logs and answers the messages lost since the last call.
    int64_t idle();

    // The block filled by the last delivery (tests and the benchmark).
    const EventBlock& lastBlock() const { return blocks_[toggle_ ? 0 : 1]; }

private:
    void carryOutFlush();

    std::atomic<ANEffect*> instance_{nullptr};
    EventBlock blocks_[2];
    ZovMidiEvent records_[2 * kBlockEvents];
    SingleEventBlock single_;
    bool toggle_ = false; // false: block A is filled next
    std::atomic<bool> flushRequested_{false};
    // The ring position from which messages came after the latest flush request.
    std::atomic<uint64_t> flushMark_{0};
    char instanceName_[64] = {};
};

// The names the mixer's instrument channels know them by.
using MidiMessageQueue = ZovEventQueue;
using ZovEventBuffer = ZovEventFeeder;

} // namespace lumetra
