#pragma once
// The fixture format the REX library's test double decodes, and the samples it renders.
// Tests write fixtures with makeRexDoubleFile and compute the frames they expect with
// rexDoubleSample. Big-endian:
//   "RXDB", u8 options (1: REXGetInfo fails), u16 channels, u32 rate, i32 tempo,
//   i32 source tempo, i32 loop length in ticks, u16 numerator, u16 denominator,
//   u32 slice count, then per slice i32 tick position, i32 frames, u8 flags
//   (1: its information fails once the loop is open, 2: rendering it fails).
// An AIFF file ("FORM") decodes as a mono 44100 Hz loop of one 1000-frame slice at 120
// beats per minute.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::rex {

struct RexDoubleSlice {
    int32_t position = 0;
    int32_t frames = 0;
    uint8_t flags = 0;
};

struct RexDoubleLoop {
    uint8_t options = 0;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    int32_t tempo = 120000;
    int32_t sourceTempo = 120000;
    int32_t ppqLength = 61440;
    uint16_t numerator = 4;
    uint16_t denominator = 4;
    // Written as the count when not negative; else the number of slices.
    int64_t sliceCount = -1;
    std::vector<RexDoubleSlice> slices;
};

enum : uint8_t { kRexDoubleInfoFails = 1 };
enum : uint8_t { kRexDoubleSliceInfoFails = 1, kRexDoubleRenderFails = 2 };

// Exact in single precision: a whole number below 2^24 over 2^24.
inline float rexDoubleSample(int32_t slice, int32_t frame, int32_t channel)
{
    const float value = float((slice + 1) * 4096 + (frame & 4095)) / 16777216.0f;
    return channel == 0 ? value : -value;
}

inline std::string makeRexDoubleFile(const RexDoubleLoop& loop)
{
    std::string out = "RXDB";
    auto put = [&out](uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(char((value >> (8 * i)) & 0xFF));
    };
    put(loop.options, 1);
    put(loop.channels, 2);
    put(loop.rate, 4);
    put(uint32_t(loop.tempo), 4);
    put(uint32_t(loop.sourceTempo), 4);
    put(uint32_t(loop.ppqLength), 4);
    put(loop.numerator, 2);
    put(loop.denominator, 2);
    put(uint32_t(loop.sliceCount >= 0 ? loop.sliceCount : int64_t(loop.slices.size())), 4);
    for (const RexDoubleSlice& slice : loop.slices) {
        put(uint32_t(slice.position), 4);
        put(uint32_t(slice.frames), 4);
        put(slice.flags, 1);
    }
    return out;
}

} // namespace lumetra::rex
