/*
 * Checks the sample ring's capacity rule, its order across wraps, and its resizing. Most cases
 * fill a ring with a ramp of consecutive values and drain it again, so that a lost, repeated or
 * reordered sample shows as a break in the sequence. Writes and reads may be cut short, and the
 * tests go by the returned counts, not by the counts they asked for.
 */
#include "audio/files/codecs/AC3SampleRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// n must not be negative: the cast to size_t would turn it into a huge size.
std::vector<int16_t> ramp(int n, int16_t from = 1)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Asks for one sample more than the capacity, so a ring that hands out too many shows in the
// result's length. The extra one also keeps the buffer non-empty for a ring of capacity 0.
std::vector<int16_t> drain(AC3SampleRing& ring)
{
    std::vector<int16_t> out(size_t(ring.capacity()) + 1, 0);
    out.resize(size_t(ring.read(out.data(), int32_t(out.size()))));
    return out;
}

TEST(AC3SampleRing, HoldsOneFewerThanItsCapacity)
{
    // Writes into a fresh ring at, below and above what it can hold.
    struct Case {
        int32_t capacity, count, stored;
    };
    // A ring of 4 offered 100 samples stores 3. Capacities 1 and 0 leave room for nothing, and
    // counts of 0 and -1 store nothing.
    const Case cases[] = {
        {4, 2, 2}, {4, 3, 3}, {4, 4, 3}, {4, 100, 3},
        {2, 1, 1}, {2, 2, 1},
        {1, 1, 0}, {0, 1, 0},
        {4, 0, 0}, {4, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " count " << c.count);
        AC3SampleRing ring(c.capacity);
        // At least one sample, so that data() points at a real element even when the count is 0 or
        // -1.
        const auto in = ramp(c.count > 0 ? c.count : 1);
        EXPECT_EQ(ring.write(in.data(), c.count), c.stored);
        EXPECT_EQ(ring.used(), c.stored);
        const auto out = drain(ring);
        // A write cut short keeps the front of its input: of 1 to 100, the ring of 4 holds 1, 2,
        // 3.
        EXPECT_EQ(out, std::vector<int16_t>(in.begin(), in.begin() + c.stored));
        EXPECT_TRUE(ring.isEmpty());
    }
}

TEST(AC3SampleRing, AFullRingTakesNothingUntilOneIsRead)
{
    AC3SampleRing ring(4);
    const auto in = ramp(3);
    ASSERT_EQ(ring.write(in.data(), 3), 3);
    EXPECT_TRUE(ring.isFull());
    const int16_t more = 99;
    EXPECT_EQ(ring.write(&more, 1), 0);

    int16_t first = 0;
    ASSERT_EQ(ring.read(&first, 1), 1);
    EXPECT_EQ(first, 1);
    // The write index stood at 3; this one lands there and the index wraps to 0.
    EXPECT_EQ(ring.write(&more, 1), 1);
    EXPECT_TRUE(ring.isFull());
    EXPECT_EQ(ring.write(&more, 1), 0);
    // 99 was offered three times and comes out once, so the two refused writes left nothing
    // behind.
    EXPECT_EQ(drain(ring), (std::vector<int16_t>{2, 3, 99}));
}

TEST(AC3SampleRing, KeepsOrderAcrossManyWrapsWithUnevenCounts)
{
    // Frames arrive in blocks and leave in other sizes; nothing may be lost or reordered.
    AC3SampleRing ring(7);
    std::vector<int16_t> written, got;
    int16_t next = 0;
    const int32_t writes[] = {5, 1, 6, 3, 2, 6, 4};
    const int32_t reads[] = {2, 4, 1, 6, 3, 5, 6};
    for (size_t i = 0; i < std::size(writes); ++i) {
        const auto in = ramp(writes[i], next);
        const int32_t stored = ring.write(in.data(), writes[i]);
        // 6 is the capacity of 7 less one.
        EXPECT_LE(ring.used(), 6);
        written.insert(written.end(), in.begin(), in.begin() + stored);
        // Advances by what was stored, not by what was offered, so the refused samples are offered
        // again and the sequence stays unbroken. In the fourth round the ring already holds 5, so
        // 1 of the 3 samples fits.
        next = int16_t(next + stored);
        std::vector<int16_t> out(static_cast<size_t>(reads[i]));
        const int32_t n = ring.read(out.data(), reads[i]);
        // A read may return fewer than asked: the fifth round asks for 3 while the ring holds 2.
        // Only the n samples copied count.
        got.insert(got.end(), out.begin(), out.begin() + n);
    }
    const auto rest = drain(ring);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, written);
    // More than twice the capacity has passed through, so the indexes wrapped more than once.
    // These tables store 25 samples.
    EXPECT_GT(written.size(), 14u);
}

TEST(AC3SampleRing, ReadingAnEmptyRingCopiesNothing)
{
    AC3SampleRing ring(4);
    // The sevens show whether a read with nothing to give touches the buffer.
    int16_t out[4] = {7, 7, 7, 7};
    EXPECT_EQ(ring.read(out, 4), 0);
    EXPECT_EQ(ring.read(out, 0), 0);
    EXPECT_EQ(out[0], 7);
}

TEST(AC3SampleRing, ResizeEmptiesAndReallocates)
{
    AC3SampleRing ring(4);
    const auto in = ramp(8);
    // Two samples go in first, so that the empty ring seen afterwards is the work of resize.
    ASSERT_EQ(ring.write(in.data(), 2), 2);
    ASSERT_TRUE(ring.resize(9));
    EXPECT_EQ(ring.capacity(), 9);
    EXPECT_TRUE(ring.isEmpty());
    EXPECT_EQ(ring.write(in.data(), 8), 8);

    EXPECT_TRUE(ring.resize(0));
    EXPECT_EQ(ring.capacity(), 0);
    EXPECT_EQ(ring.write(in.data(), 1), 0);

    // A refused resize keeps the capacity that was there, here the 0 set just above.
    EXPECT_FALSE(ring.resize(-1));
    EXPECT_EQ(ring.capacity(), 0);
}

TEST(AC3SampleRing, ARingOverBorrowedStorageCannotResize)
{
    int16_t storage[5] = {};
    AC3SampleRing ring(storage, 5);
    const auto in = ramp(3);
    ASSERT_EQ(ring.write(in.data(), 3), 3);
    // The third sample shows up in the caller's array, so the ring works directly in that storage.
    // The refused resize below must leave both the capacity and the three samples alone.
    EXPECT_EQ(storage[2], 3);
    EXPECT_FALSE(ring.resize(16));
    EXPECT_EQ(ring.capacity(), 5);
    EXPECT_EQ(drain(ring), in);
}

}} // namespace
} // namespace lumetra
