#pragma once
// Atomic read-modify-write on 32-bit words; each answers the value before the change and
// is sequentially consistent.

#include <atomic>
#include <cstdint>

namespace lumetra::posix {

inline int32_t atomicFetchAdd(std::atomic<int32_t>& word, int32_t amount)
{
    return word.fetch_add(amount);
}

// For a plain word: every other access to it must be atomic too (std::atomic_ref).
inline int32_t atomicFetchAdd(int32_t& word, int32_t amount)
{
    return std::atomic_ref<int32_t>(word).fetch_add(amount);
}

} // namespace lumetra::posix
