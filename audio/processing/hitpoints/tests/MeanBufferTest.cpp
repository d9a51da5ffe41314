#include "audio/processing/hitpoints/meanBuffer.h"

#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(MeanBufferTest, AddFillsThenWrapsOverTheOldest)
{
    struct Row {
        uint32_t capacity;
        std::vector<float> values;
        uint32_t count;
        float mean;
    } rows[] = {
        {3, {}, 0, 0.0f},                 // fresh: 0.0, no division by zero
        {3, {1, 2}, 2, 1.5f},             // one below full
        {3, {1, 2, 3}, 3, 2.0f},          // full
        {3, {1, 2, 3, 4}, 3, 3.0f},       // one past full: the 1 was replaced
        {3, {1, 2, 3, 4, 5, 6, 7}, 3, 6.0f}, // wrapped twice
        {1, {5, -3}, 1, -3.0f},
        {0, {2, 4}, 1, 4.0f},             // capacity 0 is taken as 1
    };
    for (const Row& row : rows) {
        meanBuffer buffer(row.capacity);
        for (float v : row.values)
            buffer.add(v);
        const std::string what = "capacity " + std::to_string(row.capacity) + ", " + std::to_string(row.values.size()) + " values";
        EXPECT_EQ(buffer.getCount(), row.count) << what;
        EXPECT_FLOAT_EQ(buffer.mean(), row.mean) << what;
    }
}

TEST(MeanBufferTest, ResetCountsAtMostTheCapacity)
{
    struct Row {
        uint32_t n;
        uint32_t count;
        float sum;
    } rows[] = {{0, 0, 0.0f}, {2, 2, 4.0f}, {3, 3, 6.0f}, {4, 3, 6.0f}, {5, 3, 6.0f}};
    for (const Row& row : rows) {
        meanBuffer buffer(3);
        buffer.add(9.0f);
        buffer.reset(row.n, 2.0f);
        EXPECT_EQ(buffer.getCount(), row.count) << row.n;
        EXPECT_FLOAT_EQ(buffer.getSum(), row.sum) << row.n;
        EXPECT_FLOAT_EQ(buffer.mean(), row.n ? 2.0f : 0.0f) << row.n;
    }
    // After reset(1, v) the next value overwrites slot 0, the one counted value.
    meanBuffer buffer(4);
    buffer.reset(1, 8.0f);
    buffer.add(2.0f);
    EXPECT_EQ(buffer.getCount(), 1u);
    EXPECT_FLOAT_EQ(buffer.mean(), 2.0f);
    buffer.add(4.0f);
    EXPECT_EQ(buffer.getCount(), 2u);
    EXPECT_FLOAT_EQ(buffer.mean(), 3.0f);
}

TEST(MeanBufferTest, ResizeKeepsTheMean)
{
    struct Row {
        uint32_t capacity;
        uint32_t newCapacity, count;
    } rows[] = {
        {4, 0, 1}, // 0 is taken as 1
        {4, 1, 1},
        {4, 2, 2}, // below the count
        {4, 3, 3}, // at the count: the next add wraps to slot 0
        {4, 4, 3}, // one above
        {4, 10, 3},
    };
    for (const Row& row : rows) {
        meanBuffer buffer(row.capacity);
        for (float v : {3.0f, 6.0f, 9.0f})
            buffer.add(v);
        buffer.resize(row.newCapacity);
        const std::string what = "to " + std::to_string(row.newCapacity);
        EXPECT_EQ(buffer.getCapacity(), row.newCapacity ? row.newCapacity : 1u) << what;
        EXPECT_EQ(buffer.getCount(), row.count) << what;
        EXPECT_FLOAT_EQ(buffer.mean(), 6.0f) << what;
        // Every slot holds the mean: one more value replaces one of them (or adds to them).
        buffer.add(0.0f);
        const uint32_t after = std::min(row.count + (row.count < buffer.getCapacity() ? 1u : 0u), buffer.getCapacity());
        EXPECT_EQ(buffer.getCount(), after) << what;
        EXPECT_FLOAT_EQ(buffer.mean(), 6.0f * float(after - 1) / float(after)) << what;
    }
    meanBuffer fresh(5);
    fresh.resize(2);
    EXPECT_EQ(fresh.getCount(), 0u);
    EXPECT_EQ(fresh.mean(), 0.0f);
}

TEST(MeanBufferTest, TheSumIsKeptIncrementally)
{
    // A huge value that leaves the window leaves its rounding behind in the float sum.
    meanBuffer buffer(2);
    buffer.add(1e8f);
    buffer.add(1.0f);
    buffer.add(1.0f);
    EXPECT_EQ(buffer.getSum(), (1e8f + 1.0f - 1e8f) + 1.0f);
    EXPECT_NE(buffer.getSum(), 2.0f);
}

TEST(MeanBufferTest, IsRegisteredByName)
{
    for (const char* name : {"meanBuffer", "waveletFilter", "PHitpoint"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
}

}} // namespace
} // namespace lumetra
