#include "project/tracks/common/buffercache/BufferCache.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumetra {
namespace {

TEST(BufferCache, BlocksAreAlignedZeroedAndWritable) {
    ASSERT_TRUE(bufferCacheInit());
    for (size_t count : {size_t{1}, size_t{3}, size_t{4}, size_t{1024}, size_t{4096 + 1}}) {
        float* block = bufferCacheAllocate(count);
        ASSERT_NE(block, nullptr) << count;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << count;
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(block[i], 0.0f);
        block[count - 1] = 1.0f;
        bufferCacheRelease(block);
    }
    bufferCacheShutdown();
}

TEST(BufferCache, EmptyAndImpossibleRequestsAnswerNull) {
    EXPECT_EQ(bufferCacheAllocate(0), nullptr);
    EXPECT_EQ(bufferCacheAllocate(SIZE_MAX), nullptr);
    EXPECT_EQ(bufferCacheAllocate(SIZE_MAX / sizeof(float)), nullptr);
    bufferCacheRelease(nullptr);
}

} // namespace
} // namespace lumetra
