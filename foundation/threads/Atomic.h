#pragma once
// Lock-free 32-bit counters. Each operation is sequentially consistent and answers the
// value the word had before. A plain int32_t word may be used only when every other
// access to it is atomic as well (std::atomic_ref); std::atomic<int32_t> enforces that.

#include "platform/posix/PosixAtomic.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

inline int32_t atomicIncrement(std::atomic<int32_t>& word) { return posix::atomicFetchAdd(word, 1); }
inline int32_t atomicDecrement(std::atomic<int32_t>& word) { return posix::atomicFetchAdd(word, -1); }
inline int32_t atomicAdd(std::atomic<int32_t>& word, int32_t amount)
{
    return posix::atomicFetchAdd(word, amount);
}

inline int32_t atomicIncrement(int32_t& word) { return posix::atomicFetchAdd(word, 1); }
inline int32_t atomicDecrement(int32_t& word) { return posix::atomicFetchAdd(word, -1); }
inline int32_t atomicAdd(int32_t& word, int32_t amount) { return posix::atomicFetchAdd(word, amount); }

} // namespace lumetra
