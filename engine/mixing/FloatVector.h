#pragma once
// Four floats at a time through the compiler's vector extension, with unaligned loads
// and stores: each lane is the same IEEE operation as the scalar code would do.

#include <cstdint>
#include <cstring>

namespace lumetra::fv {

using v4 = float __attribute__((vector_size(16)));
using v4i = int32_t __attribute__((vector_size(16)));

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
