#pragma once
// The engine's mono float block buffers, and tagged groups of them over one allocation.

#include <atomic>
#include <cstdint>

namespace lumetra {

// One mono channel of samples.
class ChannelBuffer {
public:
    // Without storage and with a non-zero length the buffer allocates its samples;
    // otherwise it uses the storage given. The samples start cleared.
    ChannelBuffer(uint32_t length, uint32_t tag, float* storage = nullptr);
    ~ChannelBuffer();
    ChannelBuffer(const ChannelBuffer&) = delete;
    ChannelBuffer& operator=(const ChannelBuffer&) = delete;

    // Writes zeros unless the samples are already known to be zero (or `force`).
    void clear(bool force = false);

    float* data = nullptr;
    uint32_t tag = 0;
    uint32_t length = 0;
    uint8_t cleared = 0;
    uint8_t ownsData = 0;
    // Something was written in the current block; every part of a block split over several
    // processors may mark it at once.
    std::atomic<uint8_t> written{0};
    // Stores only when not yet marked: the mark shares its cache line with `data`, which
    // every part reads for every strip, and a store each time would move that line from
    // processor to processor.
    void markWritten()
    {
        if (!written.load(std::memory_order_relaxed))
            written.store(1);
    }
};

// Equally long channels over one allocation of count x length samples.
class BufferSet {
public:
    static constexpr int32_t kMaxChannels = 16;

    // A set whose storage cannot be allocated has no members; so has one asked for more
    // than kMaxChannels members or for none.
    BufferSet(uint32_t length, int32_t count, uint32_t tag);
    ~BufferSet();
    BufferSet(const BufferSet&) = delete;
    BufferSet& operator=(const BufferSet&) = delete;

    // Marks every member as not written in this block.
    void clearWritten();

    ChannelBuffer* channels[kMaxChannels] = {};
    float* storage = nullptr;
    int32_t count = 0;
    uint32_t length = 0;
    uint32_t tag = 0;
    uint8_t setCleared = 1;
};

} // namespace lumetra
