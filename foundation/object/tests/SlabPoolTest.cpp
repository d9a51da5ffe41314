#include "foundation/object/FSlabPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr const char* kFromTheHeap = "under the sanitizers every block comes from the heap";

bool aligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0; }

// Blocks of every size up to the largest, and beyond it: distinct, aligned, whole (each
// filled with its own byte and read back after the others were written).
TEST(SlabPool, BlocksOfEverySizeAreDistinctAlignedAndWhole)
{
    std::vector<std::pair<uint8_t*, size_t>> blocks;
    for (size_t size : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), FSlabPool::kLargestBlock - 1,
                        FSlabPool::kLargestBlock, FSlabPool::kLargestBlock + 1, size_t(4096)})
        for (int copy = 0; copy < 300; ++copy) {
            auto* block = static_cast<uint8_t*>(FSlabPool::allocate(size));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(aligned(block)) << size;
            std::memset(block, int(blocks.size() & 0xFF), size);
            blocks.emplace_back(block, size);
        }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        for (size_t at = 0; at < size; ++at)
            ASSERT_EQ(block[at], uint8_t(i & 0xFF)) << "block " << i << " of " << size << " bytes, byte " << at;
    }
    for (const auto& [block, size] : blocks)
        FSlabPool::free(block, size);
    FSlabPool::free(nullptr, 16);
}

// A freed block serves the next allocation of its size class on the thread that freed it;
// a size above the largest is the heap's and is not kept.
TEST(SlabPool, AFreedBlockServesTheNextOfItsSizeOnTheFreeingThread)
{
    if (!FSlabPool::carves())
        GTEST_SKIP() << kFromTheHeap;
    void* block = FSlabPool::allocate(40);
    FSlabPool::free(block, 40);
    EXPECT_EQ(FSlabPool::allocate(33), block) << "the same class of 48 bytes";
    FSlabPool::free(block, 33);
    void* other = FSlabPool::allocate(64);
    EXPECT_NE(other, block);
    FSlabPool::free(other, 64);
    void* largest = FSlabPool::allocate(FSlabPool::kLargestBlock);
    FSlabPool::free(largest, FSlabPool::kLargestBlock);
    EXPECT_EQ(FSlabPool::allocate(FSlabPool::kLargestBlock), largest);
    FSlabPool::free(largest, FSlabPool::kLargestBlock);
}

// Blocks made on one thread and freed on another stay with the freeing thread; what a
// thread kept goes to the threads after it when it ends.
TEST(SlabPool, BlocksMoveToTheFreeingThreadAndOutliveIt)
{
    if (!FSlabPool::carves())
        GTEST_SKIP() << kFromTheHeap;
    constexpr size_t kSize = 200;
    std::vector<void*> made;
    for (int i = 0; i < 64; ++i)
        made.push_back(FSlabPool::allocate(kSize));
    // Takes as many blocks of the size as were made, then gives them back.
    const auto takeAndGiveBack = [&](std::set<void*>& taken) {
        for (size_t i = 0; i < made.size(); ++i)
            taken.insert(FSlabPool::allocate(kSize));
        for (void* block : taken)
            FSlabPool::free(block, kSize);
    };
    const std::set<void*> all(made.begin(), made.end());
    std::set<void*> reused;
    std::thread freeing([&] {
        for (void* block : made)
            FSlabPool::free(block, kSize);
        // The freeing thread's own next blocks of the size are those it freed.
        takeAndGiveBack(reused);
    });
    freeing.join();
    EXPECT_EQ(reused, all);
    // The ended thread's blocks serve a later thread (whose cache of the size is empty).
    std::set<void*> later;
    std::thread after([&] { takeAndGiveBack(later); });
    after.join();
    EXPECT_EQ(later, all);
}

} } // namespace
} // namespace lumetra
