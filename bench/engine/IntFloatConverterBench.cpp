// The sample-format converter, operation by operation, against memcpy of the bytes that
// the operation reads or writes in that format. Items are samples (frames × channels), so
// the report gives samples per second for the conversion and for its memcpy peer.

#include "engine/driver/IntFloatConverter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {
void registerConversions();
namespace {

constexpr int32_t kFrames = 4096;

ScalarIntFloatConverter gConverter;

std::vector<float> floats()
{
    std::vector<float> v(kFrames);
    for (int32_t n = 0; n < kFrames; ++n)
        v[size_t(n)] = 0.9f * std::sin(0.01f * float(n));
    return v;
}

std::vector<uint8_t> stored(int32_t bytesPerSample, int32_t channels)
{
    std::vector<uint8_t> b(size_t(kFrames * bytesPerSample * channels));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 37 + 11);
    // Keep float data finite: every fourth byte (the exponent's) stays small.
    for (size_t i = 0; i < b.size(); i += 4)
        b[i] = 0x3E;
    return b;
}

// The peer of a conversion that moves `bytes` stored bytes per frame.
void BM_Memcpy(benchmark::State& state)
{
    const int32_t bytes = int32_t(state.range(0));
    std::vector<uint8_t> src(size_t(kFrames * bytes)), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * (bytes > 4 && bytes != 3 ? 2 : 1));
    state.SetBytesProcessed(state.iterations() * kFrames * bytes);
}
// 1, 2, 3, 4 bytes: one mono sample; 6 and 8: a stereo frame of 3 or 4 bytes.
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(6)->Arg(8);

template <auto Op>
void BM_Read(benchmark::State& state, int32_t bytes)
{
    const auto src = stored(bytes, 1);
    std::vector<float> dst(kFrames);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), dst.data(), kFrames, 0.5f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * bytes);
}

template <auto Op>
void BM_ReadUnity(benchmark::State& state)
{
    const auto src = stored(4, 1);
    std::vector<float> dst(kFrames);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), dst.data(), kFrames, 1.0f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

template <auto Op>
void BM_Read32(benchmark::State& state)
{
    const auto src = stored(4, 1);
    std::vector<float> dst(kFrames);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), dst.data(), kFrames, 0.5f, 8);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

template <auto Op>
void BM_ReadStereo(benchmark::State& state, int32_t bytes)
{
    const auto src = stored(bytes, 2);
    std::vector<float> l(kFrames), r(kFrames);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), l.data(), r.data(), kFrames, 0.5f, 0.7f);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
    state.SetBytesProcessed(state.iterations() * kFrames * bytes * 2);
}

template <auto Op>
void BM_Write(benchmark::State& state, int32_t bytes, float step)
{
    auto src = floats();
    std::vector<uint8_t> dst(size_t(kFrames * bytes));
    float peak = 0;
    for (auto _ : state) {
        peak = (gConverter.*Op)(src.data(), dst.data(), kFrames, 0.8f, step, 0.0f, false);
        benchmark::DoNotOptimize(dst.data());
        benchmark::DoNotOptimize(peak);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * bytes);
}

template <auto Op>
void BM_Write32(benchmark::State& state)
{
    auto src = floats();
    std::vector<uint8_t> dst(size_t(kFrames * 4));
    float peak = 0;
    for (auto _ : state) {
        peak = (gConverter.*Op)(src.data(), dst.data(), kFrames, 0.8f, 0.00001f, 0.0f, false, 8);
        benchmark::DoNotOptimize(dst.data());
        benchmark::DoNotOptimize(peak);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * 4);
}

template <auto Op>
void BM_Mix(benchmark::State& state, int32_t bytes)
{
    auto l = floats(), r = floats();
    std::vector<uint8_t> a(size_t(kFrames * bytes)), b(a.size());
    for (auto _ : state) {
        float peak = (gConverter.*Op)(l.data(), r.data(), a.data(), b.data(), kFrames, 0.5f, 0.5f, 0, 0, 0, false);
        benchmark::DoNotOptimize(peak);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * bytes);
}

template <auto Op>
void BM_WriteStereo(benchmark::State& state, int32_t bytes)
{
    auto l = floats(), r = floats();
    std::vector<uint8_t> dst(size_t(kFrames * bytes * 2));
    for (auto _ : state) {
        float pl = 0, pr = 0;
        (gConverter.*Op)(l.data(), r.data(), dst.data(), kFrames, 0.5f, 0.5f, 0, 0, &pl, &pr, false);
        benchmark::DoNotOptimize(pl);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * 2);
    state.SetBytesProcessed(state.iterations() * kFrames * bytes * 2);
}

using C = IntFloatConverter;

void registerAll()
{
    benchmark::RegisterBenchmark("BM_Read/readS8", BM_Read<&C::readS8>, 1);
    benchmark::RegisterBenchmark("BM_Read/readU8", BM_Read<&C::readU8>, 1);
    benchmark::RegisterBenchmark("BM_Read/readS16Msb", BM_Read<&C::readS16Msb>, 2);
    benchmark::RegisterBenchmark("BM_Read/readS16Lsb", BM_Read<&C::readS16Lsb>, 2);
    benchmark::RegisterBenchmark("BM_Read/readS24Msb", BM_Read<&C::readS24Msb>, 3);
    benchmark::RegisterBenchmark("BM_Read/readS24Lsb", BM_Read<&C::readS24Lsb>, 3);
    benchmark::RegisterBenchmark("BM_Read32/readS32Msb", BM_Read32<&C::readS32Msb>);
    benchmark::RegisterBenchmark("BM_Read32/readS32Lsb", BM_Read32<&C::readS32Lsb>);
    benchmark::RegisterBenchmark("BM_Read/readF32Msb", BM_Read<&C::readF32Msb>, 4);
    benchmark::RegisterBenchmark("BM_Read/readF32Lsb", BM_Read<&C::readF32Lsb>, 4);
    benchmark::RegisterBenchmark("BM_ReadUnity/readF32Msb", BM_ReadUnity<&C::readF32Msb>);
    benchmark::RegisterBenchmark("BM_ReadUnity/readF32Lsb", BM_ReadUnity<&C::readF32Lsb>);
    benchmark::RegisterBenchmark("BM_ReadStereo/readS16MsbStereo", BM_ReadStereo<&C::readS16MsbStereo>, 2);
    benchmark::RegisterBenchmark("BM_ReadStereo/readS16LsbStereo", BM_ReadStereo<&C::readS16LsbStereo>, 2);
    benchmark::RegisterBenchmark("BM_ReadStereo/readS24LsbStereo", BM_ReadStereo<&C::readS24LsbStereo>, 3);
    benchmark::RegisterBenchmark("BM_ReadStereo/readF32LsbStereo", BM_ReadStereo<&C::readF32LsbStereo>, 4);
    benchmark::RegisterBenchmark("BM_Write/writeS8/steady", BM_Write<&C::writeS8>, 1, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeS8/ramp", BM_Write<&C::writeS8>, 1, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeU8/steady", BM_Write<&C::writeU8>, 1, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeU8/ramp", BM_Write<&C::writeU8>, 1, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeS16Msb/steady", BM_Write<&C::writeS16Msb>, 2, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeS16Msb/ramp", BM_Write<&C::writeS16Msb>, 2, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeS16Lsb/steady", BM_Write<&C::writeS16Lsb>, 2, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeS16Lsb/ramp", BM_Write<&C::writeS16Lsb>, 2, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeS24Msb/steady", BM_Write<&C::writeS24Msb>, 3, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeS24Msb/ramp", BM_Write<&C::writeS24Msb>, 3, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeS24Lsb/steady", BM_Write<&C::writeS24Lsb>, 3, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeS24Lsb/ramp", BM_Write<&C::writeS24Lsb>, 3, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write32/writeS32Msb", BM_Write32<&C::writeS32Msb>);
    benchmark::RegisterBenchmark("BM_Write32/writeS32Lsb", BM_Write32<&C::writeS32Lsb>);
    benchmark::RegisterBenchmark("BM_Write/writeF32Msb/steady", BM_Write<&C::writeF32Msb>, 4, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeF32Msb/ramp", BM_Write<&C::writeF32Msb>, 4, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeF32Lsb/steady", BM_Write<&C::writeF32Lsb>, 4, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeF32Lsb/ramp", BM_Write<&C::writeF32Lsb>, 4, 0.00001f);
    benchmark::RegisterBenchmark("BM_Write/writeF32LsbUnclipped/steady", BM_Write<&C::writeF32LsbUnclipped>, 4, 0.0f);
    benchmark::RegisterBenchmark("BM_Write/writeF32LsbUnclipped/ramp", BM_Write<&C::writeF32LsbUnclipped>, 4, 0.00001f);
    benchmark::RegisterBenchmark("BM_Mix/mixS16Lsb", BM_Mix<&C::mixS16Lsb>, 2);
    benchmark::RegisterBenchmark("BM_Mix/mixF32Lsb", BM_Mix<&C::mixF32Lsb>, 4);
    benchmark::RegisterBenchmark("BM_WriteStereo/writeS16LsbStereo", BM_WriteStereo<&C::writeS16LsbStereo>, 2);
    benchmark::RegisterBenchmark("BM_WriteStereo/writeS24LsbStereo", BM_WriteStereo<&C::writeS24LsbStereo>, 3);
    benchmark::RegisterBenchmark("BM_WriteStereo/writeF32LsbStereo", BM_WriteStereo<&C::writeF32LsbStereo>, 4);
}

} // namespace

void registerConversions() { registerAll(); }

} // namespace lumetra

int main(int argc, char** argv)
{
    lumetra::registerConversions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
