#pragma once
// The part of a playback channel that holds what the host asked it to play: the queued
// play requests in time order and the feeder through which the channel asks the host for
// the requests of a window ahead.

#include <cstdint>
#include <string>

namespace lumetra {

// One stretch of a channel's playback, as the host queues it.
struct PlayRequest {
    double sampleRate = 44100.0;
    std::string path;      // an audio file, or empty
    int32_t channel = 0;
    int32_t start = 0;     // sample position on the timeline
    int32_t offset = 0;    // first frame to play within the source
    int32_t length = 0;    // frames
    int32_t dataOffset = 0; // byte offset of the audio data in the file (or memory)
    int32_t bits = 16;
    int32_t kind = 0;      // 0 silence, 1-8 sample formats (see channelsOfKind)
    uint8_t littleEndian = 0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    int32_t sampleType = 1; // 0 unsigned, 1 signed integer, 2 float
    int32_t sourceChannels = 1;
    int32_t fade[6] = {};
    uint8_t* memory = nullptr;        // data of a memory stream, or null
    uint32_t* memoryState = nullptr;  // bit 0 is set when the engine lets go of the memory
    uint8_t releaseMemory = 0;

    int32_t end() const { return start + length; }
};

// Asked for the requests of [from, to) of a channel; the host answers by queueing them.
using ChannelFeeder = void (*)(int32_t channel, int32_t from, int32_t to, void* context);

class ChannelRecord {
public:
    static constexpr int32_t kCapacity = 64;

    explicit ChannelRecord(int32_t channel = 0) : channel_(channel) {}

    void setFeeder(ChannelFeeder feeder, void* context)
    {
        feeder_ = feeder;
        context_ = context;
    }
    bool hasFeeder() const { return feeder_ != nullptr; }

    // False when the list is full. Kind codes outside 0-8 become silence.
    bool queue(const PlayRequest& request);
    // The request that covers p (start <= p < end), asking the feeder for the window
    // [p, p + window) when none is queued; earlier requests are dropped. Null: none.
    PlayRequest* requestCovering(int32_t p, int32_t window);
    // Empties the list; the request position goes back to 0.
    void clearRequests();

    // How far the feeder has been asked.
    int32_t requestPosition = 0;
    int32_t queued() const { return count_; }

private:
    PlayRequest& at(int32_t i) { return requests_[(first_ + i) % kCapacity]; }
    PlayRequest* findCovering(int32_t p);

    int32_t channel_;
    ChannelFeeder feeder_ = nullptr;
    void* context_ = nullptr;
    PlayRequest requests_[kCapacity];
    int32_t first_ = 0;
    int32_t count_ = 0;
};

} // namespace lumetra
