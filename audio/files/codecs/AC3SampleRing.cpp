#include "audio/files/codecs/AC3SampleRing.h"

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
    const int32_t n = writeIndex_ - readIndex_;
    return n >= 0 ? n : n + capacity_;
}

int32_t AC3SampleRing::write(const int16_t* samples, int32_t count)
{
    if (count < 1 || isFull())
        return 0;
    int32_t stored = 0;
    while (stored < count && !isFull()) {
        samples_[writeIndex_] = samples[stored++];
        writeIndex_ = (writeIndex_ + 1) % capacity_;
    }
    return stored;
}

int32_t AC3SampleRing::read(int16_t* samples, int32_t count)
{
    int32_t copied = 0;
    while (copied < count && !isEmpty()) {
        samples[copied++] = samples_[readIndex_];
        readIndex_ = (readIndex_ + 1) % capacity_;
    }
    return copied;
}

} // namespace lumetra
