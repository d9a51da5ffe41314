#pragma once
// The AC-3 reader's queue of decoded 16-bit samples: frames decode in blocks of 1536 per
// channel while a caller asks for any count, so the surplus waits here. One slot always
// stays empty (equal indices mean empty), so it holds at most capacity - 1 samples.
// Single-threaded: the handler's reader owns it.
#include <cstdint>

namespace lumetra {

class AC3SampleRing {
public:
    // Allocates its own storage of capacity samples (none for 0).
    explicit AC3SampleRing(int32_t capacity = 0);
    // Works over the caller's storage, which outlives the ring; such a ring cannot resize.
    AC3SampleRing(int16_t* storage, int32_t capacity);
    AC3SampleRing(const AC3SampleRing&) = delete;
    AC3SampleRing& operator=(const AC3SampleRing&) = delete;
    ~AC3SampleRing();

    // Drops the contents and the storage, allocates capacity samples, both indices to 0.
    // False (and nothing changed) for a ring over borrowed storage; false when the
    // allocation fails or capacity is negative, leaving an empty ring of capacity 0.
    bool resize(int32_t capacity);

    // Stores up to count samples until the ring is full; the number stored.
    int32_t write(const int16_t* samples, int32_t count);
    // Copies out up to count samples until the ring is empty; the number copied.
    int32_t read(int16_t* samples, int32_t count);

    int32_t capacity() const { return capacity_; }
    int32_t used() const;
    bool isEmpty() const { return writeIndex_ == readIndex_; }
    bool isFull() const;

private:
    int16_t* samples_ = nullptr;
    int32_t capacity_ = 0;
    int32_t writeIndex_ = 0;
    int32_t readIndex_ = 0;
    int32_t ownsStorage_ = 1;
};

} // namespace lumetra
