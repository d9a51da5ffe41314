#pragma once
// What a playback channel was asked to play: play requests as the host hands them in,
// the time-ordered events they become, and the one fixed pool of event records that all
// channels share.
//
// Threads: the lists are touched by the application thread (appends, cues, stops), the
// housekeeping thread (a step's prefetch takes ended events off) and the disk thread (a
// failed open stops its channel); the audio thread never reads them. Whoever touches a
// list outside a step holds the channel pool and waits out a step under way
// (`ChannelPool::holdOutOfStep`, `ChannelPool::queuePlayRequest`). Taking and releasing
// a record is a pointer pop and push; nothing allocates except `EventRecordPool::resize`,
// which runs only inside a pool change.

#include "engine/streaming/DiskIo.h"

#include <cstdint>

namespace lumetra {

// The start of the tail sentinel, and the length of both sentinels.
constexpr int32_t kEventListEnd = 0x7fffff00;

// The source file of an event. Files are named by their full path (a zero-terminated
// string that is never cut); volume and directory are kept for the host's own use.
struct FileRef {
    int16_t volume = 0;
    int32_t directory = 0;
    char path[DiskIo::kMaxPath] = "";
};
bool fileRefEqual(const FileRef& a, const FileRef& b);

// One stretch of a channel's playback, as the host hands it in.
struct PlayRequest {
    double sampleRate = 44100.0;
    const char* path = nullptr; // an audio file (copied into the event), or null
    int32_t channel = 0;
    int32_t start = 0;      // sample position on the timeline
    int32_t offset = 0;     // first frame to play within the source
    int32_t length = 0;     // frames
    int32_t dataOffset = 0; // byte offset of the audio data in the file (or memory)
    int32_t bits = 16;
    int32_t kind = 0;       // 0 silence, 1-8 sample formats (see channelsOfKind)
    uint8_t littleEndian = 0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    int32_t sampleType = 1; // 0 unsigned, 1 signed integer, 2 float
    int32_t sourceChannels = 1;
    int32_t fade[6] = {};
    uint8_t* memory = nullptr;       // data of a memory stream, or null
    uint32_t* memoryState = nullptr; // bit 0 is set when the engine lets go of the memory
    uint8_t releaseMemory = 0;       // the memory source wants that notice

    int32_t end() const { return start + length; }
};

// One event of a channel's list (or a free record of the pool).
struct PlayEvent {
    double sampleRate = 44100.0;
    PlayEvent* next = nullptr;
    PlayEvent* previous = nullptr;
    int32_t start = 0;
    uint32_t offsetHigh = 0;
    uint32_t offset = 0;
    uint32_t dataOffset = 0; // the request's words: byte offset of the data
    int32_t length = 0;
    uint32_t bits = 16;      // and bits per sample
    uint16_t channels = 1;
    FileRef file;
    int16_t kind = 0;
    uint8_t littleEndian = 0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    uint16_t sampleType = 1;
    int64_t fade[6] = {};
    uint8_t* memory = nullptr;
    uint32_t releaseNotice = 0; // bit 0: on release, set bit 0 of the notice word
    uint32_t* noticeWord = nullptr;

    int32_t end() const { return start + length; }
};

// The shared free list of event records.
class EventRecordPool {
public:
    static constexpr int32_t kPerChannel = 64;
    static constexpr int32_t kMinRecords = 512;
    static constexpr int32_t kMaxRecords = 4096;

    explicit EventRecordPool(int32_t channels);
    ~EventRecordPool();
    EventRecordPool(const EventRecordPool&) = delete;
    EventRecordPool& operator=(const EventRecordPool&) = delete;

    // Frees every record (so only with every list empty) and sizes the pool for `delta`
    // more channels: 64 records each, within 512..4096, halved while allocation fails.
    // False when not even 512 could be had; the pool then stays as it was.
    bool resize(int32_t delta);
    bool shrink(int32_t channels) { return resize(-channels); }
    PlayEvent* take();
    void release(PlayEvent* event);

    bool hasFree() const { return free_ != nullptr; }
    int32_t capacity() const { return capacity_; }
    int32_t channels() const { return channels_; }
    int32_t freeCount() const;

private:
    PlayEvent* free_ = nullptr;
    PlayEvent* records_ = nullptr;
    int32_t capacity_ = 0;
    int32_t channels_ = 0;
};

// The process-wide record pool (null while the engine has no channel pool).
EventRecordPool* eventRecordPool();
void setEventRecordPool(EventRecordPool* pool);

// Asked for the requests of [from, to) of the channel `context`; the host answers by
// appending them. A result of 0 or less means none can come now; kFeederBusy that the host
// could not answer without waiting (asked inside a housekeeping step, which never waits for
// a lock: its holder may be waiting for the step), and the next step asks again.
using ChannelFeeder = int32_t (*)(int32_t from, int32_t to, uint32_t context);
constexpr int32_t kFeederBusy = -1;

// Takes every play request instead of the lists while installed (null: none).
using PlayRequestRedirector = void (*)(const PlayRequest& request, void* context);
void setPlayRequestRedirector(PlayRequestRedirector redirector, void* context);

class ChannelEventList {
public:
    ChannelEventList() = default;
    ~ChannelEventList() { destroy(); }
    ChannelEventList(const ChannelEventList&) = delete;
    ChannelEventList& operator=(const ChannelEventList&) = delete;

    // Makes the two sentinels; false when memory ran out.
    bool init(uint32_t feederContext, double sampleRate);
    void destroy();
    // Every event back to the pool.
    void clear();
    void reset()
    {
        clear();
        endPosition = 0;
    }
    void setFeeder(ChannelFeeder feeder)
    {
        feeder_ = feeder;
        feeding = feeder != nullptr;
    }
    bool hasFeeder() const { return feeding != 0; }

    void append(const PlayRequest& request);
    // The last event (maybe the head) that starts at or before `position`, provided a
    // later one exists; null at or beyond the tail's start.
    PlayEvent* findAt(int32_t position) const;
    // The event to play at `from`, asking the feeder for more while the list does not
    // reach `to`; events that ended are released. Null: none (or the feeder failed).
    PlayEvent* eventFor(int32_t from, int32_t to);
    void remove(PlayEvent* event);

    PlayEvent* head() const { return head_; }
    PlayEvent* tail() const { return tail_; }
    PlayEvent* first() const { return head_ ? head_->next : nullptr; }
    int32_t count() const;

    int32_t endPosition = 0;
    int32_t lookAhead = 0;
    uint8_t full = 0;
    uint8_t feeding = 0;
    uint8_t busy = 0; // the last eventFor found the feeder busy

private:
    PlayEvent* head_ = nullptr;
    PlayEvent* tail_ = nullptr;
    ChannelFeeder feeder_ = nullptr;
    uint32_t feederContext_ = 0;
};

} // namespace lumetra
