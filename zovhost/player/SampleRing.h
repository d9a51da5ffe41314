#pragma once
// A single-producer, single-consumer ring of floats: only the writer moves the write index
// and only the reader the read index, each published with release and read with acquire.
// One slot always stays empty, so at most capacity - 1 floats are held.
#include <atomic>
#include <cstdint>

namespace lumetra {

class SampleRing {
public:
    SampleRing() = default;
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;
    virtual ~SampleRing();

    // Frees the old buffer, allocates n floats when n > 0, both indices to 0. False when
    // the allocation fails (the capacity is then 0). Neither side may be using the ring.
    bool setCapacity(int32_t n);
    int32_t getCapacity() const { return capacity_; }
    // capacity when the indices are equal, read - write when write < read, else
    // capacity + read - write.
    int32_t freeSpace() const;
    int32_t used() const { return capacity_ - freeSpace(); }

    // Writer: up to n floats (times gain), stopping where the next position would reach the
    // read index; the number stored.
    int32_t write(const float* samples, int32_t n, float gain = 1.0f);
    // Writer: forgets what is queued (the write index goes back to the read index).
    void discard();
    // Reader: up to n floats; the number read.
    int32_t read(float* dest, int32_t n);
    // Reader: adds the next n floats to dest without moving; n must not pass used().
    void peekAdd(float* dest, int32_t n) const;
    // Reader: moves past n floats (at most used()).
    void skip(int32_t n);
    // Both indices to 0; neither side may be using the ring.
    void reset();

private:
    float* buffer_ = nullptr;
    int32_t capacity_ = 0;
    std::atomic<int32_t> write_{0};
    std::atomic<int32_t> read_{0};
};

} // namespace lumetra
