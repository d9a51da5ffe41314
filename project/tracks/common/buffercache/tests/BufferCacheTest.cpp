#include "project/tracks/common/buffercache/BufferCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Counts what the cache takes from and gives back to memory, and refuses requests above
// a ceiling so that a failed allocation can be shown.
struct Counting {
    static inline int32_t allocations = 0;
    static inline int32_t frees = 0;
    static inline std::set<void*> live;
    static inline size_t ceiling = size_t{1} << 30;

    static void* allocate(size_t bytes)
    {
        ++allocations;
        if (bytes > ceiling)
            return nullptr;
        void* block = std::aligned_alloc(16, bytes);
        live.insert(block);
        return block;
    }
    static void free(void* block)
    {
        ++frees;
        EXPECT_EQ(live.erase(block), 1u) << "freed a block the cache did not allocate";
        std::free(block);
    }
};

class BufferCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Counting::allocations = Counting::frees = 0;
        Counting::live.clear();
        setBufferCacheAllocator({&Counting::allocate, &Counting::free});
        ASSERT_TRUE(bufferCacheInit());
    }
    void TearDown() override
    {
        bufferCacheShutdown();
        EXPECT_TRUE(Counting::live.empty()) << "blocks left allocated: " << Counting::live.size();
        setBufferCacheAllocator({});
    }
};

TEST_F(BufferCacheTest, TheSameSizeComesBackWithoutNewMemory)
{
    float* first = bufferCacheAllocate(512);
    ASSERT_NE(first, nullptr);
    first[511] = 0.5f;
    bufferCacheRelease(first);
    EXPECT_EQ(bufferCacheCount(), 1);
    float* again = bufferCacheAllocate(512);
    EXPECT_EQ(again, first);
    EXPECT_EQ(Counting::allocations, 1);
    EXPECT_EQ(bufferCacheCount(), 0);
    // Handed out silent even when it held samples before.
    EXPECT_EQ(again[511], 0.0f);
    bufferCacheRelease(again);
}

TEST_F(BufferCacheTest, AnotherSizeEmptiesTheCache)
{
    bufferCacheRelease(bufferCacheAllocate(512));
    float* larger = bufferCacheAllocate(1024);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(Counting::allocations, 2);
    EXPECT_EQ(Counting::frees, 1);
    EXPECT_EQ(bufferCacheBlockSize(), 1024u);
    EXPECT_EQ(bufferCacheCount(), 0);
    larger[1023] = 1.0f;
    bufferCacheRelease(larger);
}

TEST_F(BufferCacheTest, ABlockOfTheOldSizeGivenBackLateIsFreed)
{
    float* old = bufferCacheAllocate(512);
    float* current = bufferCacheAllocate(1024); // the size changes while `old` is out
    bufferCacheRelease(current);
    bufferCacheRelease(old); // now at the head, though the cache keeps 1024
    EXPECT_EQ(bufferCacheCount(), 2);
    const int32_t before = Counting::allocations;
    float* taken = bufferCacheAllocate(1024);
    // The 512 block was found wrong and freed; the 1024 block under it came back.
    EXPECT_EQ(taken, current);
    EXPECT_EQ(Counting::allocations, before);
    EXPECT_EQ(Counting::frees, 1);
    EXPECT_EQ(bufferCacheCount(), 0);
    bufferCacheRelease(taken);

    // With no fitting block beneath, a new one is made.
    float* small = bufferCacheAllocate(512);
    bufferCacheRelease(small);
    bufferCacheRelease(bufferCacheAllocate(2048));
    bufferCacheShutdown();
    ASSERT_TRUE(bufferCacheInit());
    float* a = bufferCacheAllocate(64);
    float* b = bufferCacheAllocate(32); // empties nothing: the list is empty
    bufferCacheRelease(a);
    const int32_t made = Counting::allocations;
    float* c = bufferCacheAllocate(32); // takes `a`, finds it wrong, frees it, makes one
    EXPECT_EQ(Counting::allocations, made + 1);
    EXPECT_EQ(bufferCacheCount(), 0);
    bufferCacheRelease(b);
    bufferCacheRelease(c);
}

TEST_F(BufferCacheTest, LastGivenBackIsFirstHandedOut)
{
    float* a = bufferCacheAllocate(256);
    float* b = bufferCacheAllocate(256);
    float* c = bufferCacheAllocate(256);
    bufferCacheRelease(a);
    bufferCacheRelease(b);
    bufferCacheRelease(c);
    EXPECT_EQ(bufferCacheAllocate(256), c);
    EXPECT_EQ(bufferCacheAllocate(256), b);
    EXPECT_EQ(bufferCacheAllocate(256), a);
    EXPECT_EQ(Counting::allocations, 3);
    bufferCacheRelease(a);
    bufferCacheRelease(b);
    bufferCacheRelease(c);
}

TEST_F(BufferCacheTest, ShutdownLeavesNoBlockAndLaterReleasesFree)
{
    float* kept = bufferCacheAllocate(128);
    for (int i = 0; i < 4; ++i)
        bufferCacheRelease(bufferCacheAllocate(128));
    bufferCacheRelease(bufferCacheAllocate(128));
    float* out = bufferCacheAllocate(128);
    bufferCacheRelease(kept);
    bufferCacheShutdown();
    EXPECT_EQ(Counting::live.size(), 1u); // only the buffer still out
    EXPECT_EQ(bufferCacheCount(), 0);
    bufferCacheRelease(out); // the cache is closed: freed at once
    EXPECT_TRUE(Counting::live.empty());
}

TEST_F(BufferCacheTest, BuffersAreAlignedAndWholeAtEverySize)
{
    for (size_t count : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{1023}, size_t{1024}, size_t{1025}}) {
        float* buffer = bufferCacheAllocate(count);
        ASSERT_NE(buffer, nullptr) << count;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 0u) << count;
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(buffer[i], 0.0f) << count;
        buffer[count - 1] = 1.0f; // the sanitizer catches a block too short by one
        bufferCacheRelease(buffer);
    }
}

TEST_F(BufferCacheTest, ImpossibleSizesAnswerNullAndFailedMemoryToo)
{
    const size_t largest = (std::numeric_limits<size_t>::max() - 32) / sizeof(float);
    EXPECT_EQ(bufferCacheAllocate(0), nullptr);
    EXPECT_EQ(bufferCacheAllocate(largest + 1), nullptr);
    EXPECT_EQ(bufferCacheAllocate(std::numeric_limits<size_t>::max()), nullptr);
    EXPECT_EQ(Counting::allocations, 0) << "sizes past the limit never reach the allocator";
    // At the limit the size is representable; memory then refuses it.
    EXPECT_EQ(bufferCacheAllocate(largest), nullptr);
    EXPECT_EQ(Counting::allocations, 1);

    // A refused block leaves no scratch area behind that a later release could put on the
    // list: the caller simply has no buffer.
    Counting::ceiling = 16 + 64 * sizeof(float);
    float* fits = bufferCacheAllocate(64); // exactly at the ceiling
    EXPECT_NE(fits, nullptr);
    bufferCacheRelease(fits);
    float* below = bufferCacheAllocate(60); // one 16-byte unit below it
    EXPECT_NE(below, nullptr);
    bufferCacheRelease(below);
    EXPECT_EQ(bufferCacheAllocate(68), nullptr); // one 16-byte unit above it
    EXPECT_EQ(bufferCacheCount(), 0);
    Counting::ceiling = size_t{1} << 30;
    bufferCacheRelease(nullptr);
    EXPECT_EQ(bufferCacheCount(), 0);
}

TEST(BufferCacheClosed, WorksBeforeInitAndFreesAtOnce)
{
    bufferCacheShutdown();
    float* buffer = bufferCacheAllocate(16);
    ASSERT_NE(buffer, nullptr);
    bufferCacheRelease(buffer);
    EXPECT_EQ(bufferCacheCount(), 0);
}

}} // namespace
} // namespace lumetra
