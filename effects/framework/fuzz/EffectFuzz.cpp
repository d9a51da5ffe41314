// A shipped effect loaded with any chunk and handed any parameter values must keep working and
// put out finite audio within what its parameters allow (EFFECT_OUTPUT_BOUND for a full-scale
// input). The input: a mode byte (bit 0: one program rather than the bank; bits 1-3: the size the
// chunk is given), a count of host values, that many (index, big-endian float) pairs, the chunk.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/framework/zov/ZovEntry.h"
#include "effects/testhost/ZovTestHost.h"

#ifndef EFFECT_OUTPUT_BOUND
#define EFFECT_OUTPUT_BOUND 64.0f
#endif

namespace {
constexpr int kBlock = 512;
constexpr int kBlocks = 4;

float readFloatBE(const uint8_t* p)
{
    const uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool isPreset = data[0] & 1;
    const int sizeMode = (data[0] >> 1) & 7;
    const size_t values = data[1] % 8;
    size_t at = 2;
    if (size < at + 5 * values)
        return 0;

    lumetra::ZovTestHost host;
    if (!host.create(&main_macho))
        return 0;
    host.dispatch(effOpen);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(effSetBlockSize, 0, kBlock);
    host.dispatch(effMainsChanged, 0, 1);
    const int32_t programs = host.effect()->numPrograms;

    void* current = nullptr;
    const intptr_t programSize = host.dispatch(effGetChunk, 1, 0, &current);
    const intptr_t bankSize = host.dispatch(effGetChunk, 0, 0, &current);

    const uint8_t* settings = data + at;
    at += 5 * values;
    std::vector<uint8_t> chunk(data + at, data + size);
    // Sizes a reader treats apart: as given, today's program or bank, and the older generation's
    // (n big-endian values and a 64-byte name) for the count in the first chunk byte.
    const size_t oldValues = chunk.empty() ? 0 : chunk[0] % 16;
    const size_t sizes[] = {chunk.size(),
                            size_t(isPreset ? programSize : bankSize),
                            (oldValues * 4 + 64) * (isPreset ? 1 : size_t(programs)),
                            size_t(isPreset ? programSize : bankSize) + 1};
    if (sizeMode < 4)
        chunk.resize(sizes[sizeMode], 0);
    host.dispatch(effSetChunk, isPreset ? 1 : 0, intptr_t(chunk.size()), chunk.empty() ? nullptr : chunk.data());
    for (size_t k = 0; k < values; ++k)
        host.setParameter(int32_t(settings[5 * k]) % (host.effect()->numParams + 2), readFloatBE(settings + 5 * k + 1));

    void* out = nullptr;
    if (host.dispatch(effGetChunk, 0, 0, &out) != bankSize || !out)
        __builtin_trap();

    // Full scale: a low tone and a high one, then the square that drives every stage hardest.
    std::vector<float> left(kBlock), right(kBlock);
    float* io[2] = {left.data(), right.data()};
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            const int n = b * kBlock + i;
            left[i] = b < 2 ? float(std::sin(2 * M_PI * 110.0 * n / 44100)) : ((n / 50) & 1 ? 1.0f : -1.0f);
            right[i] = b < 2 ? float(std::sin(2 * M_PI * 3000.0 * n / 44100)) : -left[i];
        }
        host.processReplacing(io, io, kBlock);
        for (int i = 0; i < kBlock; ++i)
            if (!(std::fabs(left[i]) <= EFFECT_OUTPUT_BOUND) || !(std::fabs(right[i]) <= EFFECT_OUTPUT_BOUND))
                __builtin_trap();
    }
    host.close();
    return 0;
}
