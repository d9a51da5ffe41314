/*
 * Keeps a ring in which sum_ covers the slots below count_, and next_, always below capacity_, is
 * written next.
 */
#include "audio/processing/hitpoints/meanBuffer.h"

#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

meanBuffer::meanBuffer(uint32_t capacity) : capacity_(std::max<uint32_t>(capacity, 1))
{
    values_.assign(capacity_, 0.0f);
}

void meanBuffer::add(float value)
{
    // Only a counted slot leaves the sum: after reset(3, v) with capacity 5, three adds replace
    // values and the fourth raises count_ to 4.
    if (count_ > next_)
        sum_ -= values_[next_];
    values_[next_] = value;
    sum_ += value;
    ++next_;
    if (next_ >= count_)
        count_ = next_;
    if (next_ >= capacity_)
        next_ = 0;
}

void meanBuffer::reset(uint32_t n, float value)
{
    n = std::min(n, capacity_);
    std::fill(values_.begin(), values_.end(), value);
    count_ = n;
    sum_ = value * float(n);
    next_ = 0;
}

void meanBuffer::resize(uint32_t capacity)
{
    // Taken before count_ and sum_ change, as mean() reads both.
    const float kept = mean();
    capacity_ = std::max<uint32_t>(capacity, 1);
    values_.assign(capacity_, kept);
    count_ = std::min(count_, capacity_);
    sum_ = kept * float(count_);
    // A partly filled window goes on growing; a full one restarts at slot 0.
    next_ = count_ >= capacity_ ? 0 : count_;
}

void registerMeanBufferClasses()
{
    registerClass<meanBuffer>(CmObject::classRecord(), &createDefaultInstance<meanBuffer>);
}

} // namespace lumetra
