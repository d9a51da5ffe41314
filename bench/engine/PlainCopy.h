#pragma once
// The converters' plainest peer: a byte copy loop that the compiler vectorises but may not
// turn into a library call, built for the baseline and for AVX2 as the converters are, and
// run in the widest this processor has (PeerRatios.h names it).

#include <cstddef>
#include <cstdint>

namespace lumetra {

#if defined(__clang__)
// clang takes neither GCC's optimize attribute nor target_clones beside no_builtin: the
// two builds of the loop and the choice between them are spelled out.
__attribute__((noinline, no_builtin("memcpy"), target("avx2"))) inline void copyBytesAvx2(
    uint8_t* to, const uint8_t* from, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}
__attribute__((noinline, no_builtin("memcpy"))) inline void copyBytesBase(uint8_t* to, const uint8_t* from, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}
inline void copyBytes(uint8_t* to, const uint8_t* from, size_t n)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    avx2 ? copyBytesAvx2(to, from, n) : copyBytesBase(to, from, n);
}
#else
// The loop starts on a cache line: where the build happened to place it across one, the
// same loop ran at half the speed, and every ratio against it halved with it.
__attribute__((optimize("no-tree-loop-distribute-patterns", "align-loops=64"), target_clones("avx2", "default"))) static void
copyBytes(uint8_t* to, const uint8_t* from, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}
#endif

} // namespace lumetra
