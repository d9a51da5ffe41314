// Sample bytes as files and devices deliver them: any bytes, in every integer and float
// format, mono and stereo. Each reader must stay within the n samples it is given (the
// buffers are exactly that long, so that the sanitizers see any byte beyond) and read
// every sample of a long block as it reads that sample alone.
#include "engine/driver/IntFloatConverter.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

lumetra::ScalarIntFloatConverter gConverter;
using C = lumetra::IntFloatConverter;

struct Reader {
    void (C::*mono)(LUMETRA_READ_ARGS);
    void (C::*stereo)(LUMETRA_READST_ARGS);
    void (C::*mono32)(LUMETRA_READ32_ARGS);
    void (C::*stereo32)(LUMETRA_READST32_ARGS);
    int32_t bytes;
};

const Reader kReaders[] = {
    {&C::readS8, &C::readS8Stereo, nullptr, nullptr, 1},
    {&C::readU8, &C::readU8Stereo, nullptr, nullptr, 1},
    {&C::readS16Msb, &C::readS16MsbStereo, nullptr, nullptr, 2},
    {&C::readS16Lsb, &C::readS16LsbStereo, nullptr, nullptr, 2},
    {&C::readS24Msb, &C::readS24MsbStereo, nullptr, nullptr, 3},
    {&C::readS24Lsb, &C::readS24LsbStereo, nullptr, nullptr, 3},
    {nullptr, nullptr, &C::readS32Msb, &C::readS32MsbStereo, 4},
    {nullptr, nullptr, &C::readS32Lsb, &C::readS32LsbStereo, 4},
    {&C::readF32Msb, &C::readF32MsbStereo, nullptr, nullptr, 4},
    {&C::readF32Lsb, &C::readF32LsbStereo, nullptr, nullptr, 4},
};

void read(const Reader& r, const uint8_t* p, float* out, int32_t n, float gain, int32_t shift)
{
    if (r.mono)
        (gConverter.*r.mono)(p, out, n, gain);
    else
        (gConverter.*r.mono32)(p, out, n, gain, shift);
}

bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

} // namespace

// The first bytes choose the format, the gains and the headroom shift; the rest are samples.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const Reader& r = kReaders[data[0] % std::size(kReaders)];
    const float gains[] = {1.0f, 0.5f, 0.7f, 1.3f, -2.0f, 0.0f, 1e-30f, 3e30f};
    // Float formats at unity gain copy their words bit for bit, where any other gain
    // multiplies (and so quiets a signalling NaN): both sides share one gain there.
    const bool isFloat = &r >= &kReaders[8];
    const float gainL = gains[data[1] & 7], gainR = isFloat ? gainL : gains[(data[1] >> 3) & 7];
    const int32_t shift = data[2] % 32;
    const std::vector<uint8_t> samples(data + 3, data + size);
    const auto n = int32_t(samples.size() / size_t(r.bytes));

    std::vector<float> mono(static_cast<size_t>(n));
    read(r, samples.data(), mono.data(), n, gainL, shift);
    for (int32_t i = 0; i < n; ++i) {
        std::vector<uint8_t> one(samples.begin() + i * r.bytes, samples.begin() + (i + 1) * r.bytes);
        float alone = 0;
        read(r, one.data(), &alone, 1, gainL, shift);
        if (!same(alone, mono[size_t(i)]))
            std::abort();
    }

    const int32_t frames = n / 2;
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    if (r.stereo)
        (gConverter.*r.stereo)(samples.data(), left.data(), right.data(), frames, gainL, gainR);
    else
        (gConverter.*r.stereo32)(samples.data(), left.data(), right.data(), frames, gainL, gainR, shift);
    for (int32_t i = 0; i < frames; ++i) {
        std::vector<uint8_t> pair(samples.begin() + 2 * i * r.bytes, samples.begin() + (2 * i + 2) * r.bytes);
        float l = 0, rr = 0;
        read(r, pair.data(), &l, 1, gainL, shift);
        read(r, pair.data() + r.bytes, &rr, 1, gainR, shift);
        if (!same(l, left[size_t(i)]) || !same(rr, right[size_t(i)]))
            std::abort();
    }
    return 0;
}
