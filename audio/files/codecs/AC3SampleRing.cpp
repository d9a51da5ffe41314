/*
 * Keeps samples in a circular array addressed by two indices that stay within 0 to capacity_ - 1.
 * write advances one and read the other, while the fill level is worked out from their distance,
 * with no separate counter to keep in step. resize is the only other place that moves them.
 */
#include "audio/files/codecs/AC3SampleRing.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace lumetra {

AC3SampleRing::AC3SampleRing(int32_t capacity) { resize(capacity); }

AC3SampleRing::AC3SampleRing(int16_t* storage, int32_t capacity)
    : samples_(storage), capacity_(storage && capacity > 0 ? capacity : 0), ownsStorage_(0)
{
}

AC3SampleRing::~AC3SampleRing()
{
    if (ownsStorage_)
        delete[] samples_;
}

bool AC3SampleRing::resize(int32_t capacity)
{
    if (!ownsStorage_)
        return false;
    delete[] samples_;
    samples_ = nullptr;
    capacity_ = 0;
    writeIndex_ = 0;
    readIndex_ = 0;
    if (capacity < 0)
        return false;
    if (capacity == 0)
        return true;
    samples_ = new (std::nothrow) int16_t[std::size_t(capacity)];
    if (!samples_)
        return false;
    capacity_ = capacity;
    return true;
}

bool AC3SampleRing::isFull() const
{
    // A ring of fewer than two slots can hold nothing.
    if (capacity_ < 2)
        return true;
    return (writeIndex_ + 1) % capacity_ == readIndex_;
}

int32_t AC3SampleRing::used() const
{
    if (capacity_ == 0)
        return 0;
    // Negative once the write index has wrapped: with capacity 8, write index 2 and read index 6
    // the difference is -4, so 4 samples wait.
    const int32_t n = writeIndex_ - readIndex_;
    return n >= 0 ? n : n + capacity_;
}

int32_t AC3SampleRing::write(const int16_t* samples, int32_t count)
{
    // isFull also catches capacity 0, where the modulo below would divide by zero.
    if (count < 1 || isFull())
        return 0;
    // At most two spans: up to the end of the storage, then from its start.
    const int32_t take = std::min(count, capacity_ - 1 - used());
    // With capacity 8, write index 6 and read index 3, a request for 10 takes 4: two go to slots 6
    // and 7, two to 0 and 1, and the write index becomes 2.
    const int32_t first = std::min(take, capacity_ - writeIndex_);
    std::copy(samples, samples + first, samples_ + writeIndex_);
    std::copy(samples + first, samples + take, samples_);
    writeIndex_ = (writeIndex_ + take) % capacity_;
    return take;
}

int32_t AC3SampleRing::read(int16_t* samples, int32_t count)
{
    if (count < 1 || isEmpty())
        return 0;
    const int32_t take = std::min(count, used());
    const int32_t first = std::min(take, capacity_ - readIndex_);
    std::copy(samples_ + readIndex_, samples_ + readIndex_ + first, samples);
    std::copy(samples_, samples_ + (take - first), samples + first);
    readIndex_ = (readIndex_ + take) % capacity_;
    return take;
}

} // namespace lumetra
