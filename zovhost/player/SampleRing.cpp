/*
 * Passes floats between two threads without a lock. write() and read() load their own index
 * relaxed and the other side's with acquire, copy, then publish their own with release, so the
 * other side sees the floats before the index that covers them. A full or empty ring gives a short
 * count, not a wait.
 */
#include "zovhost/player/SampleRing.h"

#include <algorithm>
#include <new>

namespace lumetra {

SampleRing::~SampleRing() { delete[] buffer_; }

bool SampleRing::setCapacity(int32_t n)
{
    delete[] buffer_;
    buffer_ = nullptr;
    // Zero until the new buffer exists, so after a failed allocation write() stores nothing and
    // skip() doesn't divide by zero.
    capacity_ = 0;
    reset();
    if (n <= 0)
        return true;
    buffer_ = new (std::nothrow) float[size_t(n)];
    if (!buffer_)
        return false;
    capacity_ = n;
    return true;
}

int32_t SampleRing::freeSpace() const
{
    const int32_t w = write_.load(std::memory_order_acquire);
    const int32_t r = read_.load(std::memory_order_acquire);
    // Equal indices mean empty. With capacity 8, read 6 and write 2 the answer is 4, yet write()
    // takes 3, since one slot stays empty.
    if (w == r)
        return capacity_;
    return w < r ? r - w : capacity_ + r - w;
}

int32_t SampleRing::write(const float* samples, int32_t n, float gain)
{
    if (capacity_ <= 0 || n <= 0)
        return 0;
    const int32_t r = read_.load(std::memory_order_acquire);
    int32_t w = write_.load(std::memory_order_relaxed);
    int32_t stored = 0;
    while (stored < n) {
        const int32_t next = w + 1 == capacity_ ? 0 : w + 1;
        if (next == r)
            break;
        buffer_[w] = samples[stored] * gain;
        w = next;
        ++stored;
    }
    write_.store(w, std::memory_order_release);
    return stored;
}

void SampleRing::discard() { write_.store(read_.load(std::memory_order_acquire), std::memory_order_release); }

int32_t SampleRing::read(float* dest, int32_t n)
{
    const int32_t w = write_.load(std::memory_order_acquire);
    int32_t r = read_.load(std::memory_order_relaxed);
    int32_t got = 0;
    while (got < n && r != w) {
        dest[got++] = buffer_[r];
        r = r + 1 == capacity_ ? 0 : r + 1;
    }
    read_.store(r, std::memory_order_release);
    return got;
}

namespace {
// The ring and the output never overlap: without saying so the loop is not vectorised.
void addInto(float* __restrict dest, const float* __restrict from, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
        dest[k] += from[k];
}
} // namespace

void SampleRing::peekAdd(float* dest, int32_t n) const
{
    const int32_t r = read_.load(std::memory_order_relaxed);
    // Capacity 8, read index 6, n 5: two floats come from the end of the buffer, three from its
    // start.
    const int32_t first = std::min(n, capacity_ - r);
    addInto(dest, buffer_ + r, first);
    addInto(dest + first, buffer_, n - first);
}

void SampleRing::skip(int32_t n)
{
    if (capacity_ <= 0)
        return;
    const int32_t r = read_.load(std::memory_order_relaxed);
    // The sum is 64-bit so that a large n can't overflow it before the modulo; 6 + 5 in a ring of
    // 8 gives 3.
    read_.store(int32_t((int64_t(r) + n) % capacity_), std::memory_order_release);
}

void SampleRing::reset()
{
    write_.store(0, std::memory_order_relaxed);
    read_.store(0, std::memory_order_relaxed);
}

} // namespace lumetra
