#pragma once
// The entries of the REX loop library, loaded at run time by the name "rex2": the
// records it fills and the calls it exports ("Open", "Close" and the twelve REX calls).
// A library and its test double compile against this header alone. Every call answers
// 1 for success; any other answer is a failure.

#include <cstdint>

namespace lumetra::rex {

// What REXGetInfo fills (32 bytes). Tempos are in thousandths of a beat per minute,
// lengths in ticks of 15360 to the quarter note.
struct RexInfo {
    int32_t channels;
    int32_t sampleRate;
    int32_t sliceCount;
    int32_t tempo;
    int32_t sourceTempo;
    int32_t ppqLength;
    int32_t signatureNumerator;
    int32_t signatureDenominator;
};
static_assert(sizeof(RexInfo) == 32);

// What REXGetSliceInfo fills (8 bytes).
struct RexSliceInfo {
    int32_t ppqPosition;
    int32_t frames;
};
static_assert(sizeof(RexSliceInfo) == 8);

using RexHandle = void*;
using RexProgress = int32_t (*)(int32_t percent, void* user);

inline constexpr int32_t kRexOk = 1;
inline constexpr int32_t kRexPpq = 15360;

extern "C" {
using RexOpenFn = int32_t (*)();
using RexCloseFn = void (*)();
using RexCreateFn = int32_t (*)(RexHandle* handle, const char* bytes, int32_t size, RexProgress progress,
                                void* user);
using RexDeleteFn = void (*)(RexHandle* handle);
using RexGetInfoFn = int32_t (*)(RexHandle handle, int32_t recordSize, RexInfo* info);
using RexGetInfoFromBufferFn = int32_t (*)(int32_t size, const char* bytes, int32_t recordSize, RexInfo* info);
using RexGetCreatorInfoFn = int32_t (*)(RexHandle handle, int32_t recordSize, void* info);
using RexGetSliceInfoFn = int32_t (*)(RexHandle handle, int32_t slice, int32_t recordSize, RexSliceInfo* info);
using RexSetOutputSampleRateFn = int32_t (*)(RexHandle handle, int32_t rate);
// Renders a whole slice; the second buffer is null for a mono loop.
using RexRenderSliceFn = int32_t (*)(RexHandle handle, int32_t slice, int32_t frames, float* buffers[2]);
using RexPreviewFn = int32_t (*)(RexHandle handle);
using RexRenderPreviewBatchFn = int32_t (*)(RexHandle handle, int32_t frames, float* buffers[2]);
using RexSetPreviewTempoFn = int32_t (*)(RexHandle handle, int32_t tempo);
}

} // namespace lumetra::rex
