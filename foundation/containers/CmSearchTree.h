#pragma once
// Sorted keys laid out for searching: a perfect binary search tree stored breadth first
// (node k's children at 2k and 2k + 1, the root at 1), filled in order with the keys and
// then with +infinity up to the next full level. A lookup takes the same number of steps
// for every key, chooses each child by a comparison rather than a branch, and fetches the
// nodes three levels ahead, which share one cache line: it answers what std::lower_bound
// answers over the keys, without a mispredicted branch or a wait on main memory per level.
//
// Made once on the writing thread; reading is const and allocates nothing.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace lumetra {

class CmSearchTree {
public:
    CmSearchTree() = default;

    // count keys, keyAt(i) for i in [0, count), in ascending order and none NaN; the tree
    // answers for them as they stand.
    template <class KeyAt>
    CmSearchTree(size_t count, KeyAt keyAt) : count_(count)
    {
        levels_ = std::bit_width(count);
        const size_t nodes = size_t{1} << levels_; // slot 0 is unused
        const size_t bytes = std::max(nodes * sizeof(double), kLine);
        keys_.reset(static_cast<double*>(::operator new[](bytes, std::align_val_t{kLine})));
        // Node k at depth d (2^d <= k < 2^(d+1)) is in-order rank (2(k - 2^d) + 1) 2^(h-1-d) - 1.
        for (uint32_t depth = 0; depth < levels_; ++depth) {
            const size_t first = size_t{1} << depth;
            const size_t step = size_t{1} << (levels_ - 1 - depth);
            for (size_t k = first; k < 2 * first; ++k) {
                const size_t rank = (2 * (k - first) + 1) * step - 1;
                slot(k) = rank < count ? double(keyAt(rank)) : std::numeric_limits<double>::infinity();
            }
        }
    }

    // A tree moved from holds no keys.
    CmSearchTree(CmSearchTree&& other) noexcept
        : keys_(std::move(other.keys_)), count_(std::exchange(other.count_, 0)), levels_(std::exchange(other.levels_, 0))
    {
    }
    CmSearchTree& operator=(CmSearchTree&& other) noexcept
    {
        keys_ = std::move(other.keys_);
        count_ = std::exchange(other.count_, 0);
        levels_ = std::exchange(other.levels_, 0);
        return *this;
    }

    size_t size() const { return count_; }

    // The index of the first key not below x (size() when every key is below it), as
    // std::lower_bound finds it. x must not be NaN.
    [[gnu::always_inline]] size_t lowerBound(double x) const
    {
        size_t k = 1;
        for (uint32_t level = 0; level < levels_; ++level) {
            // Node 8k and its seven neighbours are k's descendants three levels down; the
            // address may lie past the tree, which a prefetch ignores.
            __builtin_prefetch(reinterpret_cast<const void*>(base() + 8 * k * sizeof(double)));
            k = 2 * k + size_t(slot(k) < x);
        }
        // Each step right passes the node and its left subtree: the bits below the leading
        // one count the keys below x.
        return k - (size_t{1} << levels_);
    }

private:
    // Whole cache lines, so that node 8k starts one: the three levels below k in one fetch.
    static constexpr size_t kLine = 64;
    struct FreeLines {
        void operator()(double* keys) const { ::operator delete[](keys, std::align_val_t{kLine}); }
    };

    double& slot(size_t k) { return keys_[k]; }
    const double& slot(size_t k) const { return keys_[k]; }
    uintptr_t base() const { return reinterpret_cast<uintptr_t>(keys_.get()); }

    std::unique_ptr<double[], FreeLines> keys_;
    size_t count_ = 0;
    uint32_t levels_ = 0;
};

} // namespace lumetra
