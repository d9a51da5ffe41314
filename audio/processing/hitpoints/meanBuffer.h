#pragma once
// A moving average over the last values of a stream. The sum is kept incrementally and
// never recomputed, so its float rounding accumulates as values come and go.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class meanBuffer : public CmObject {
    LUMETRA_DECLARE_CLASS(meanBuffer, CmObject)
public:
    // Every slot 0.0, nothing counted; a capacity of 0 is taken as 1.
    explicit meanBuffer(uint32_t capacity = 1);
    meanBuffer(const meanBuffer& other) = default;
    CmObject* clone() const override { return new meanBuffer(*this); }

    // Overwrites the oldest slot once the window is full.
    void add(float value);
    // 0.0 while nothing is counted.
    float mean() const { return count_ ? sum_ / float(count_) : 0.0f; }
    // Every slot set to value, n of them (at most the capacity) counted.
    void reset(uint32_t n, float value);
    // Keeps the current mean: every new slot holds it.
    void resize(uint32_t capacity);

    uint32_t getCapacity() const { return capacity_; }
    uint32_t getCount() const { return count_; }
    float getSum() const { return sum_; }

private:
    std::vector<float> values_;
    float sum_ = 0.0f;
    uint32_t capacity_ = 1;
    uint32_t next_ = 0;
    uint32_t count_ = 0;
};

} // namespace lumetra
