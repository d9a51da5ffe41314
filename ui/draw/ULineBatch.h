#pragma once
// Line segments for one draw device, drawn in batches: horizontal and vertical segments
// that continue the previous one on the same line merge into it, and the rest wait in a
// fixed array that goes to the device in one drawLines call when full, on flush and when
// the batch ends.

#include "ui/draw/UDrawAttributes.h"

#include <cstdint>

namespace lumetra {

class UDrawDevice;

class ULineBatch {
public:
    // 512 segments of x1, y1, x2, y2.
    static constexpr int32_t kCapacity = 2048;

    // Keeps the device and a copy of its current pen.
    explicit ULineBatch(UDrawDevice& device);
    ULineBatch(const ULineBatch&) = delete;
    ULineBatch& operator=(const ULineBatch&) = delete;
    ~ULineBatch();

    void addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Draws the pending segments with the batch's pen and empties the batch.
    void flush();
    // The pen of the next flush, pending segments included.
    void setPen(const UPen& pen) { pen_ = pen; }
    // Int32 values in use (four per segment).
    int32_t getCount() const { return count_; }

private:
    UDrawDevice& device_;
    UPen pen_;
    int32_t points_[kCapacity];
    int32_t count_ = 0;
};

} // namespace lumetra
