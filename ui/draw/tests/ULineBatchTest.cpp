/*
 * Checks how ULineBatch holds back line segments, joins some of them and sends them to a draw
 * device. Each test adds segments to a batch over a recording device, then looks either at the
 * recorded calls or at the pixels in the bitmap behind it. Inner scopes matter throughout: closing
 * one destroys the batch, which flushes what is pending, so the checks on final output come after
 * the brace.
 */
#include "ui/draw/ULineBatch.h"
#include "ui/draw/UColor.h"
#include "ui/draw/tests/DrawDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Segments = std::vector<int32_t>;

// An offscreen that keeps every drawLines call it is given, then draws it.
class RecordingOffscreen : public UOffscreen {
public:
    using UOffscreen::UOffscreen;
    void drawLines(int32_t* points, int32_t count) override
    {
        // Copies the values, so a recorded call stays valid whatever the caller later does with
        // its buffer. The count is in int32 values, four per segment, not in segments.
        calls.emplace_back(points, points + count);
        UOffscreen::drawLines(points, count);
    }
    std::vector<Segments> calls;
};

struct Recorded {
    Recorded() : bitmap(new UBitmap(UPoint(40, 40)))
    {
        bitmap->fillColor(UColor(UColor::kWhite));
        device = new RecordingOffscreen(bitmap);
    }
    // The device draws into the bitmap, so it is released first.
    ~Recorded()
    {
        device->release();
        bitmap->release();
    }
    uint32_t at(int x, int y) { return bitmap->getPixels()->color(x, y).packed(); }
    UBitmap* bitmap;
    RecordingOffscreen* device;
};

TEST(ULineBatch, SegmentsOnOneLineThatTouchMergeAndOthersWait)
{
    const struct {
        const char* what;
        // Each group is x1, y1, x2, y2. In "horizontal overlap" the second group runs from x 12
        // back to 8; put in ascending order it touches the first at 8, giving 1 to 12. In
        // "vertical, covering" neither end of 10..20 lies within 12..14, so both stay separate.
        Segments added;  // groups of four
        Segments drawn;
    } rows[] = {
        {"vertical overlap", {5, 10, 5, 20, 5, 15, 5, 30}, {5, 10, 5, 30}},
        {"vertical, stored top to bottom", {5, 20, 5, 10}, {5, 10, 5, 20}},
        {"vertical, ends touch", {5, 10, 5, 20, 5, 20, 5, 25}, {5, 10, 5, 25}},
        {"vertical, start before", {5, 10, 5, 20, 5, 2, 5, 10}, {5, 2, 5, 20}},
        {"vertical, one apart", {5, 10, 5, 20, 5, 21, 5, 25}, {5, 10, 5, 20, 5, 21, 5, 25}},
        {"vertical, another x", {5, 10, 5, 20, 6, 10, 6, 20}, {5, 10, 5, 20, 6, 10, 6, 20}},
        {"vertical, covering", {5, 12, 5, 14, 5, 10, 5, 20}, {5, 12, 5, 14, 5, 10, 5, 20}},
        {"horizontal overlap", {1, 3, 8, 3, 12, 3, 8, 3}, {1, 3, 12, 3}},
        {"horizontal, another y", {1, 3, 8, 3, 1, 4, 8, 4}, {1, 3, 8, 3, 1, 4, 8, 4}},
        {"horizontal after vertical", {5, 3, 5, 9, 5, 3, 9, 3}, {5, 3, 5, 9, 5, 3, 9, 3}},
        {"diagonal as given", {9, 1, 2, 7, 9, 1, 2, 7}, {9, 1, 2, 7, 9, 1, 2, 7}},
        {"only with the previous", {5, 10, 5, 20, 7, 1, 9, 1, 5, 15, 5, 30}, {5, 10, 5, 20, 7, 1, 9, 1, 5, 15, 5, 30}},
    };
    for (const auto& row : rows) {
        Recorded canvas;
        {
            ULineBatch batch(*canvas.device);
            for (size_t i = 0; i < row.added.size(); i += 4)
                batch.addLine(row.added[i], row.added[i + 1], row.added[i + 2], row.added[i + 3]);
            EXPECT_TRUE(canvas.device->calls.empty()) << row.what;
        }
        // Must be an assert, since the next line reads calls[0]. A failure ends the whole test,
        // leaving later rows unrun.
        ASSERT_EQ(canvas.device->calls.size(), 1u) << row.what << ": the end flushes";
        EXPECT_EQ(canvas.device->calls[0], row.drawn) << row.what;
    }
}

TEST(ULineBatch, AFullBatchGoesOutInOneCall)
{
    const struct {
        int segments;
        // A batch holds 512 segments, or 2048 values. With 513, one full call is followed by one
        // of 4; with exactly 512, the end adds no empty call.
        std::vector<size_t> calls; // int32 per call, the flush at the end included
    } rows[] = {{511, {2044}}, {512, {2048}}, {513, {2048, 4}}, {1024, {2048, 2048}}};
    for (const auto& row : rows) {
        Recorded canvas;
        {
            ULineBatch batch(*canvas.device);
            // The ends differ in x by 7 modulo 40 and in y by 39, so no segment is vertical or
            // horizontal.
            for (int i = 0; i < row.segments; ++i)
                batch.addLine(i % 40, 0, (i + 7) % 40, 39); // nothing merges
        }
        std::vector<size_t> sizes;
        for (const Segments& call : canvas.device->calls)
            sizes.push_back(call.size());
        EXPECT_EQ(sizes, row.calls) << row.segments;
    }
    Recorded canvas;
    ULineBatch batch(*canvas.device);
    batch.flush();
    EXPECT_TRUE(canvas.device->calls.empty()) << "nothing pending, nothing drawn";
}

TEST(ULineBatch, PendingSegmentsTakeThePenInForceAtTheFlush)
{
    Recorded canvas;
    canvas.device->setPen(UPen(UColor::kBlack));
    {
        ULineBatch batch(*canvas.device);
        batch.addLine(3, 2, 3, 10);
        // Changing the pen does not flush: the segment at x 3, added under black, comes out red.
        batch.setPen(UPen(UColor::kRed));
        batch.addLine(8, 2, 8, 10);
        // Without this flush, the first two segments would be drawn in blue as well.
        batch.flush();
        batch.setPen(UPen(UColor::kBlue));
        batch.addLine(12, 2, 12, 10);
    }
    const uint32_t red = UColor(UColor::kRed).getRGB();
    const uint32_t blue = UColor(UColor::kBlue).getRGB();
    EXPECT_EQ(canvas.at(3, 5), red);
    EXPECT_EQ(canvas.at(8, 5), red);
    EXPECT_EQ(canvas.at(12, 5), blue);
    EXPECT_EQ(canvas.at(5, 5), 0xFFFFFFu);
    Recorded fresh;
    fresh.device->setPen(UPen(UColor::kBlue));
    {
        ULineBatch batch(*fresh.device); // the device's pen when made
        // The batch took blue at construction, so changing the device's pen directly does not
        // affect its segments.
        fresh.device->setPen(UPen(UColor::kRed));
        batch.addLine(4, 1, 4, 6);
    }
    EXPECT_EQ(fresh.at(4, 3), blue);
}

}} // namespace
} // namespace lumetra
