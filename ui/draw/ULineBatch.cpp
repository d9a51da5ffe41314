/*
 * Queues line segments and passes them to the device with one pen per flush. addLine first tries
 * to lengthen the last queued segment and otherwise appends. The destructor flushes what is left,
 * so the device must outlive the batch.
 */
#include "ui/draw/ULineBatch.h"

#include "ui/draw/UDrawDevice.h"

#include <algorithm>
#include <utility>

namespace lumetra {

ULineBatch::ULineBatch(UDrawDevice& device) : device_(device), pen_(device.getPen()) {}

ULineBatch::~ULineBatch() { flush(); }

void ULineBatch::addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const bool vertical = x1 == x2;
    const bool horizontal = !vertical && y1 == y2;
    // The merge tests below rely on ascending ends: y 9 to 2 is stored as 2 to 9. A single point
    // counts as vertical.
    if (vertical && y1 > y2)
        std::swap(y1, y2);
    if (horizontal && x1 > x2)
        std::swap(x1, x2);
    if (count_ >= 4 && (vertical || horizontal)) {
        int32_t* last = points_ + count_ - 4;
        const bool lastVertical = last[0] == last[2];
        const bool lastHorizontal = !lastVertical && last[1] == last[3];
        // The same line as the previous segment, touching or overlapping it: one segment.
        if (vertical && lastVertical && last[0] == x1 &&
            ((y1 >= last[1] && y1 <= last[3]) || (y2 >= last[1] && y2 <= last[3]))) {
            // With y 2 to 9 queued, adding 9 to 14 on the same x leaves one segment from 2 to 14.
            last[1] = std::min(last[1], y1);
            last[3] = std::max(last[3], y2);
            return;
        }
        if (horizontal && lastHorizontal && last[1] == y1 &&
            ((x1 >= last[0] && x1 <= last[2]) || (x2 >= last[0] && x2 <= last[2]))) {
            last[0] = std::min(last[0], x1);
            last[2] = std::max(last[2], x2);
            return;
        }
    }
    points_[count_++] = x1;
    points_[count_++] = y1;
    points_[count_++] = x2;
    points_[count_++] = y2;
    // The capacity is a multiple of four, so the count meets it exactly and the next segment
    // always has room.
    if (count_ == kCapacity)
        flush();
}

void ULineBatch::flush()
{
    if (count_ == 0)
        return;
    device_.setPen(pen_);
    device_.drawLines(points_, count_);
    count_ = 0;
}

} // namespace lumetra
