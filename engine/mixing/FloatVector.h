#pragma once
// Four floats at a time through the compiler's vector extension, with unaligned loads
// and stores: each lane is the same IEEE operation as the scalar code would do.

#include <cstdint>
#include <cstring>

namespace lumetra::fv {

using v4 = float __attribute__((vector_size(16)));
using v4i = int32_t __attribute__((vector_size(16)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// The bytes of v in the order the indexes give, in one byte shuffle; both compilers the
// project builds with (clang for the fuzz tree) have a built-in of their own for it.
template <int... I>
inline Bytes16 shuffleBytes(Bytes16 v)
{
    static_assert(sizeof...(I) == 16);
#if defined(__clang__)
    return __builtin_shufflevector(v, v, I...);
#else
    return __builtin_shuffle(v, Bytes16{I...});
#endif
}

inline v4 load4(const float* p)
{
    v4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, v4 v) { std::memcpy(p, &v, sizeof v); }
inline v4 splat(float f) { return v4{f, f, f, f}; }
inline v4 magnitude(v4 v) { return (v4)((v4i)v & 0x7fffffff); }

// a > m ? a : m per lane, which is what the SSE max does (NaN never wins).
inline v4 larger(v4 a, v4 m)
{
#if defined(__SSE__)
    return __builtin_ia32_maxps(a, m);
#else
    const v4i gt = a > m;
    return (v4)(((v4i)a & gt) | ((v4i)m & ~gt));
#endif
}

} // namespace lumetra::fv
