// The sample-format converter, every operation, against a plain copy loop and memcpy of
// the bytes that the operation reads or writes in its format. Items are samples (frames × channels), so the
// report gives samples per second for each conversion and for its memcpy peer; writers
// run with a steady gain and with a ramp.

#include "engine/driver/IntFloatConverter.h"

#include "PeerRatios.h"
#include "PlacedBuffer.h"
#include "PlainCopy.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra {
void registerConversions();
// The conversion itself, written the plainest way (PlainConversion.cpp, built for AVX2).
template <int32_t Bytes>
void convertPlainly(const float* from, uint8_t* to, int32_t n, float gain);

namespace {

// 4096 frames are 16 KB of floats a channel; the stored side runs from 4 KB (mono, 1 byte) to 32
// KB (stereo, 4 bytes).
constexpr int32_t kFrames = 4096;
// Over kFrames frames this adds up to a gain change of about 0.041; the steady runs pass 0 in its
// place.
constexpr float kRampStep = 0.00001f;
// How far the sized writers' ramps move over a block.
constexpr float kRampSpan = 0.7f;

// Bytes of one sample of each format, by the names the operation list uses.
constexpr int32_t kBytes_S8 = 1, kBytes_U8 = 1, kBytes_S16Msb = 2, kBytes_S16Lsb = 2, kBytes_S24Msb = 3,
                  kBytes_S24Lsb = 3, kBytes_S32Msb = 4, kBytes_S32Lsb = 4, kBytes_F32Msb = 4, kBytes_F32Lsb = 4;

// One object serves all the benchmarks here: the operations are named as members of
// IntFloatConverter and applied to this one.
ScalarIntFloatConverter gConverter;

// A sine of amplitude 0.9, so at the mono writers' gain of 0.8 it peaks at 0.72 and stays inside
// the -1 to 1 range. Buffers that one benchmark uses together get different slot numbers.
Placed<float> floats(int32_t slot)
{
    Placed<float> v(kFrames, slot);
    for (int32_t n = 0; n < kFrames; ++n)
        v[size_t(n)] = 0.9f * std::sin(0.01f * float(n));
    return v;
}

// The factor 37 is odd, so the pattern runs through all 256 byte values before it repeats. Setting
// bytes 0, 4, 8 fixes the top byte of big-endian floats at 0x3E. In little-endian floats the top
// byte is at index 4k + 3, where the pattern gives 148k + 122 modulo 256: that is even, so it
// can't be 0x7F or 0xFF, the top bytes of infinities and NaNs.
Placed<uint8_t> stored(int32_t bytesPerSample, int32_t channels)
{
    Placed<uint8_t> b(size_t(kFrames * bytesPerSample * channels), 0);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 37 + 11);
    // Keep float data finite: every fourth byte (the exponent's, in either order) stays small.
    for (size_t i = 0; i < b.size(); i += 4)
        b[i] = 0x3E;
    return b;
}

// Call it after the timed loop, when iterations() has its final count. Bytes are those of the
// stored format, not of the floats: stereo at 2 bytes gives 8192 items and 16384 bytes an
// iteration.
void finish(benchmark::State& state, int32_t samplesPerFrame, int32_t bytes)
{
    state.SetItemsProcessed(state.iterations() * kFrames * samplesPerFrame);
    state.SetBytesProcessed(state.iterations() * kFrames * samplesPerFrame * bytes);
}

// The peer of a conversion that moves `bytes` stored bytes per sample, mono or stereo.
void BM_Memcpy(benchmark::State& state, int32_t bytes, int32_t channels)
{
    Placed<uint8_t> src(size_t(kFrames * bytes * channels), 0), dst(src.size(), 1);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Lets the buffer's address escape, after which ClobberMemory makes the compiler assume
        // that its contents are read; without the pair it could drop the copy as dead stores.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    finish(state, channels, bytes);
}

// Differs from BM_Memcpy in the copy call alone, so the two results for one shape can be set side
// by side.
void BM_CopyLoop(benchmark::State& state, int32_t bytes, int32_t channels)
{
    Placed<uint8_t> src(size_t(kFrames * bytes * channels), 0), dst(src.size(), 1);
    for (auto _ : state) {
        copyBytes(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    finish(state, channels, bytes);
}

// Op is a member pointer fixed at compile time, so each operation gets its own instantiation. The
// template takes a pointer of any signature, and the call in the loop decides which ones compile:
// source, destination, frames, gain.
template <auto Op>
void BM_Read(benchmark::State& state, int32_t bytes, float gain)
{
    const auto src = stored(bytes, 1);
    Placed<float> dst(kFrames, 1);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), dst.data(), kFrames, gain);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// For the readers that take one more argument; this benchmark passes 8 for it, while the sized
// runs further down pass 0.
template <auto Op>
void BM_Read32(benchmark::State& state, int32_t bytes, float gain)
{
    const auto src = stored(bytes, 1);
    Placed<float> dst(kFrames, 1);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), dst.data(), kFrames, gain, 8);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// One interleaved source is split into two float buffers, so it holds 2 * kFrames samples and
// finish() is told 2 samples a frame. Both sides get the same gain.
template <auto Op>
void BM_ReadStereo(benchmark::State& state, int32_t bytes, float gain)
{
    const auto src = stored(bytes, 2);
    Placed<float> l(kFrames, 1), r(kFrames, 2);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), l.data(), r.data(), kFrames, gain, gain);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    finish(state, 2, bytes);
}

// The stereo reader with the additional last argument, again 8.
template <auto Op>
void BM_ReadStereo32(benchmark::State& state, int32_t bytes, float gain)
{
    const auto src = stored(bytes, 2);
    Placed<float> l(kFrames, 1), r(kFrames, 2);
    for (auto _ : state) {
        (gConverter.*Op)(src.data(), l.data(), r.data(), kFrames, gain, gain, 8);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    finish(state, 2, bytes);
}

// The last parameter is the gain's step per frame, 0 for the steady run. The starting gain is a
// literal in the call, so a ramp begins at 0.8 again in each iteration and the iterations do equal
// work.
template <auto Op>
void BM_Write(benchmark::State& state, int32_t bytes, float step)
{
    auto src = floats(0);
    Placed<uint8_t> dst(size_t(kFrames * bytes), 1);
    for (auto _ : state) {
        // The writer's return value is consumed as well, so the compiler can't leave out the work
        // of computing it.
        benchmark::DoNotOptimize((gConverter.*Op)(src.data(), dst.data(), kFrames, 0.8f, step, 0.0f, false));
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// As BM_Write, for the writers with one more argument at the end, 8 here.
template <auto Op>
void BM_Write32(benchmark::State& state, int32_t bytes, float step)
{
    auto src = floats(0);
    Placed<uint8_t> dst(size_t(kFrames * bytes), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize((gConverter.*Op)(src.data(), dst.data(), kFrames, 0.8f, step, 0.0f, false, 8));
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// Two float sources go into two separate destinations. A frame counts as one item and `bytes`
// bytes here, although two floats are read, so bear that in mind when comparing its rate with the
// stereo writers, which count two.
template <auto Op>
void BM_Mix(benchmark::State& state, int32_t bytes, float step)
{
    // Both sources hold the same sine, so at gains of 0.5 and 0.5 their sum peaks at 0.9; even
    // with both gains 0.041 higher at the end of a ramp it would reach only about 0.974.
    auto l = floats(0), r = floats(1);
    Placed<uint8_t> a(size_t(kFrames * bytes), 2), b(a.size(), 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            (gConverter.*Op)(l.data(), r.data(), a.data(), b.data(), kFrames, 0.5f, 0.5f, step, step, 0, false));
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// BM_Mix for the mixes that take one more argument after the flag.
template <auto Op>
void BM_Mix32(benchmark::State& state, int32_t bytes, float step)
{
    auto l = floats(0), r = floats(1);
    Placed<uint8_t> a(size_t(kFrames * bytes), 2), b(a.size(), 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            (gConverter.*Op)(l.data(), r.data(), a.data(), b.data(), kFrames, 0.5f, 0.5f, step, step, 0, false, 8));
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// The same two sources and gains as BM_Mix, but a single destination, which needs its own call
// shape.
template <auto Op>
void BM_MixOne(benchmark::State& state, int32_t bytes, float step)
{
    auto l = floats(0), r = floats(1);
    Placed<uint8_t> dst(size_t(kFrames * bytes), 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            (gConverter.*Op)(l.data(), r.data(), dst.data(), kFrames, 0.5f, 0.5f, step, step, 0, false));
        benchmark::ClobberMemory();
    }
    finish(state, 1, bytes);
}

// Interleaves two sources into one destination, which is therefore twice as long as a mono one,
// and finish() counts 2 samples a frame.
template <auto Op>
void BM_WriteStereo(benchmark::State& state, int32_t bytes, float step)
{
    auto l = floats(0), r = floats(1);
    Placed<uint8_t> dst(size_t(kFrames * bytes * 2), 2);
    for (auto _ : state) {
        // Passed by address as in-out variables, so they are set to 0 anew in each iteration; a
        // peak left from the last one would otherwise be what the next call finds there.
        float peakLeft = 0, peakRight = 0;
        (gConverter.*Op)(l.data(), r.data(), dst.data(), kFrames, 0.5f, 0.5f, step, step, &peakLeft, &peakRight,
                         false);
        benchmark::DoNotOptimize(peakLeft);
        benchmark::ClobberMemory();
    }
    finish(state, 2, bytes);
}

// A short steady stereo block whose length is no multiple of the writers' steps (100
// frames: 8-bit steps of 16 frames, 16- and 24-bit ones of 8), where the block's end is
// what the whole-block path writes differently.
template <auto Op>
void BM_WriteStereoShort(benchmark::State& state, int32_t bytes)
{
    // 100 = 6 * 16 + 4 = 12 * 8 + 4, so 4 frames remain after the whole steps at either width. The
    // sources are still kFrames long, and only their first 100 frames are used.
    constexpr int32_t kShort = 100;
    auto l = floats(0), r = floats(1);
    Placed<uint8_t> dst(size_t(kShort * bytes * 2), 2);
    for (auto _ : state) {
        float peakLeft = 0, peakRight = 0;
        (gConverter.*Op)(l.data(), r.data(), dst.data(), kShort, 0.5f, 0.5f, 0.0f, 0.0f, &peakLeft, &peakRight,
                         false);
        benchmark::DoNotOptimize(peakLeft);
        benchmark::ClobberMemory();
    }
    // Set directly because finish() multiplies by kFrames, not by the 100 frames written here.
    state.SetItemsProcessed(state.iterations() * kShort * 2);
}

// The mono writers over a block that stays in the first-level cache (512 frames: 2 KB of
// floats read) and over one far past the last level (2 M frames: 8 MB), each against the
// copy loop and memcpy of the bytes it stores, at that size, and against the plain
// conversion of the same width.
constexpr int32_t kSizedFrames[] = {512, 2 * 1024 * 1024};

// The signal of floats() at any length. The largest block, 2097152 frames, is below 2^24, so
// float(n) is still exact for each index.
Placed<float> sweep(int32_t frames, int32_t slot = 0)
{
    Placed<float> v(size_t(frames), slot);
    for (int32_t n = 0; n < frames; ++n)
        v[size_t(n)] = 0.9f * std::sin(0.01f * float(n));
    return v;
}

// Library picks memcpy or the copy loop at compile time, so the timed loop has no branch for it.
template <bool Library>
void BM_CopySized(benchmark::State& state, int32_t bytes, int32_t frames)
{
    // frames * bytes is multiplied as int32_t before the cast; the largest pair registered,
    // 2097152 * 8 = 16777216, fits.
    Placed<uint8_t> src(size_t(frames * bytes), 0), dst(src.size(), 1);
    for (auto _ : state) {
        if constexpr (Library)
            std::memcpy(dst.data(), src.data(), src.size());
        else
            copyBytes(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // The copy loop's label names the instruction set reported for it, so that a result can be
    // read without knowing the machine.
    state.SetLabel(Library ? "memcpy" : cloneInstructionSet());
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * frames * bytes);
}

// Op is a callable that already carries gain, step and any additional argument, so the steady,
// ramp and 32-bit writers share this body. It has to return a value, which the loop consumes.
template <class Op>
void BM_WriteSized(benchmark::State& state, Op op, int32_t bytes, int32_t frames)
{
    auto src = sweep(frames);
    Placed<uint8_t> dst(size_t(frames * bytes), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(op(src.data(), dst.data(), frames));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * frames * bytes);
}

// The two-source writers on a ramp: the mixes into two destinations and the interleaving
// stereo writers, each side's gain moving from 0.8 by `span` over the block.
template <auto Op>
void BM_MixRampSized(benchmark::State& state, int32_t bytes, int32_t frames)
{
    auto l = sweep(frames, 0), r = sweep(frames, 1);
    Placed<uint8_t> a(size_t(frames * bytes), 2), b(a.size(), 3);
    // Scaled to the block so that the whole gain change is 0.7 at either size: about 0.00137 a
    // frame for 512 frames and 3.3e-7 for 2097152. A fixed step would move the gain 4096 times as
    // far in the large block.
    const float step = kRampSpan / float(frames);
    for (auto _ : state) {
        // Asks whether Op can be called with these eleven arguments. A mix that needs a twelfth
        // goes to the else branch, which passes 0 for it. The branch not taken is never
        // instantiated, so a single template can serve both shapes.
        if constexpr (requires { (gConverter.*Op)(l.data(), r.data(), a.data(), b.data(), 0, 0, 0, 0, 0, 0, false); })
            benchmark::DoNotOptimize((gConverter.*Op)(l.data(), r.data(), a.data(), b.data(), frames, 0.8f, 0.8f,
                                                      step, step, 0.0f, false));
        else
            benchmark::DoNotOptimize((gConverter.*Op)(l.data(), r.data(), a.data(), b.data(), frames, 0.8f, 0.8f,
                                                      step, step, 0.0f, false, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * frames * bytes);
}

// Each frame stores two samples, hence the factor 2 in the destination's size, the items and the
// bytes; BM_MixRampSized counts one a frame.
template <auto Op>
void BM_StereoRampSized(benchmark::State& state, int32_t bytes, int32_t frames)
{
    auto l = sweep(frames, 0), r = sweep(frames, 1);
    Placed<uint8_t> dst(size_t(frames * bytes * 2), 2);
    const float step = kRampSpan / float(frames);
    for (auto _ : state) {
        float peakLeft = 0, peakRight = 0;
        (gConverter.*Op)(l.data(), r.data(), dst.data(), frames, 0.8f, 0.8f, step, step, &peakLeft, &peakRight,
                         false);
        benchmark::DoNotOptimize(peakLeft);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames * 2);
    state.SetBytesProcessed(state.iterations() * frames * 2 * bytes);
}

// The two-source writers measured at every sized block: name, stored bytes per sample.
const struct {
    // Used by registerSized() to name the benchmark and by addRatioRows() to find it again, so an
    // entry added here gets both its run and its report row.
    const char* name;
    // The operation is already bound as a template argument, which gives the mixes and the stereo
    // writers one pointer type and lets them share a table.
    void (*run)(benchmark::State&, int32_t, int32_t);
    int32_t bytes;
} kTwoSourceRamps[] = {{"mixS8", BM_MixRampSized<&IntFloatConverter::mixS8>, 1},
                       {"mixS16Lsb", BM_MixRampSized<&IntFloatConverter::mixS16Lsb>, 2},
                       {"mixS24Lsb", BM_MixRampSized<&IntFloatConverter::mixS24Lsb>, 3},
                       {"mixS32Lsb", BM_MixRampSized<&IntFloatConverter::mixS32Lsb>, 4},
                       {"writeS8Stereo", BM_StereoRampSized<&IntFloatConverter::writeS8Stereo>, 1},
                       {"writeS16LsbStereo", BM_StereoRampSized<&IntFloatConverter::writeS16LsbStereo>, 2},
                       {"writeS24LsbStereo", BM_StereoRampSized<&IntFloatConverter::writeS24LsbStereo>, 3}};

template <int32_t Bytes>
void BM_ConvertPlainlySized(benchmark::State& state, int32_t frames)
{
    // Has to come before the call: AVX2 instructions on a processor without them would end the
    // whole program with an illegal instruction, where this skips one benchmark.
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the plain conversion is built for AVX2, which this processor lacks");
        return;
    }
    state.SetLabel("avx2 loop");
    auto src = sweep(frames);
    Placed<uint8_t> dst(size_t(frames * Bytes), 1);
    for (auto _ : state) {
        convertPlainly<Bytes>(src.data(), dst.data(), frames, 0.8f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * frames * Bytes);
}

// The mono readers at a gain, over stored samples of the same block sizes.
struct SizedReader {
    const char* name;
    // A plain function pointer, which the macros' lambdas convert to because they capture nothing;
    // they reach gConverter as a global and have the gain, 0.5, written in.
    void (*op)(const uint8_t*, float*, int32_t);
    int32_t bytes;
};
// The member's name also becomes the string, so the label in the results can't drift from the
// operation that runs.
#define LUMETRA_SIZED_READER(name, bytes) \
    {#name, [](const uint8_t* from, float* to, int32_t n) { gConverter.name(from, to, n, 0.5f); }, bytes}
// The 32-bit readers need an additional last argument, 0 here, and their width is always 4 bytes,
// so the macro takes the name alone.
#define LUMETRA_SIZED_READER32(name) \
    {#name, [](const uint8_t* from, float* to, int32_t n) { gConverter.name(from, to, n, 0.5f, 0); }, 4}
const SizedReader kSizedReaders[] = {
    LUMETRA_SIZED_READER(readS8, 1),     LUMETRA_SIZED_READER(readU8, 1),     LUMETRA_SIZED_READER(readS16Lsb, 2),
    LUMETRA_SIZED_READER(readS16Msb, 2), LUMETRA_SIZED_READER(readS24Lsb, 3), LUMETRA_SIZED_READER(readS24Msb, 3),
    LUMETRA_SIZED_READER32(readS32Lsb),  LUMETRA_SIZED_READER32(readS32Msb)};
#undef LUMETRA_SIZED_READER
#undef LUMETRA_SIZED_READER32

void BM_ReadSized(benchmark::State& state, void (*op)(const uint8_t*, float*, int32_t), int32_t bytes,
                  int32_t frames)
{
    Placed<uint8_t> src(size_t(frames) * size_t(bytes), 0);
    // No bytes are fixed here as they are in stored(): the sized readers all take integer formats,
    // in which any bit pattern is a valid sample.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 37 + 11);
    Placed<float> dst(size_t(frames), 1);
    for (auto _ : state) {
        op(src.data(), dst.data(), frames);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * frames * bytes);
}

// The names built here are a contract with addRatioRows(), which spells the same strings again to
// refer to the results, for example BM_CopyLoopSized/2/512 or BM_writeS16LsbSized/512. Change a
// name in both places.
void registerSized()
{
    for (const int32_t frames : kSizedFrames) {
        const std::string size = joined({"/", std::to_string(frames)});
        // (8: the two floats of a frame that the two-source writers read)
        for (int32_t bytes : {1, 2, 3, 4, 8}) {
            // The second part of the name is the byte width and the third the frame count, so a
            // writer or reader finds its copies by its own width.
            benchmark::RegisterBenchmark(joined({"BM_CopyLoopSized/", std::to_string(bytes), size}).c_str(),
                                         BM_CopySized<false>, bytes, frames);
            benchmark::RegisterBenchmark(joined({"BM_MemcpySized/", std::to_string(bytes), size}).c_str(),
                                         BM_CopySized<true>, bytes, frames);
        }
        benchmark::RegisterBenchmark(joined({"BM_ConvertPlainlySized/1", size}).c_str(), BM_ConvertPlainlySized<1>,
                                     frames);
        benchmark::RegisterBenchmark(joined({"BM_ConvertPlainlySized/2", size}).c_str(), BM_ConvertPlainlySized<2>,
                                     frames);
        benchmark::RegisterBenchmark(joined({"BM_ConvertPlainlySized/3", size}).c_str(), BM_ConvertPlainlySized<3>,
                                     frames);
        // These six share one signature and so one type of member pointer. writeS32Lsb takes one
        // more argument and can't join the table, which is why it has its own lambdas below.
        const struct {
            const char* name;
            float (IntFloatConverter::*op)(LUMETRA_WRITE_ARGS);
            int32_t bytes;
        } writers[] = {{"writeS8", &IntFloatConverter::writeS8, 1},
                       {"writeU8", &IntFloatConverter::writeU8, 1},
                       {"writeS16Lsb", &IntFloatConverter::writeS16Lsb, 2},
                       {"writeS16Msb", &IntFloatConverter::writeS16Msb, 2},
                       {"writeS24Lsb", &IntFloatConverter::writeS24Lsb, 3},
                       {"writeS24Msb", &IntFloatConverter::writeS24Msb, 3}};
        for (const auto& w : writers) {
            // The member pointer is captured by value, since the benchmark runs long after this
            // loop and its table are gone. All six closures come from one lambda expression and
            // have one type, so they share an instantiation of BM_WriteSized.
            auto op = [f = w.op](float* from, uint8_t* to, int32_t n) {
                return (gConverter.*f)(from, to, n, 0.8f, 0.0f, 0.0f, false);
            };
            benchmark::RegisterBenchmark(joined({"BM_", w.name, "Sized", size}).c_str(), BM_WriteSized<decltype(op)>,
                                         op, w.bytes, frames);
        }
        auto s32 = [](float* from, uint8_t* to, int32_t n) {
            return gConverter.writeS32Lsb(from, to, n, 0.8f, 0.0f, 0.0f, false, 0);
        };
        benchmark::RegisterBenchmark(joined({"BM_writeS32LsbSized", size}).c_str(), BM_WriteSized<decltype(s32)>, s32,
                                     4, frames);
        // The same writers on a ramp, a step per frame small enough that the gain stays
        // within the block's range (8 MB: from 0.8 down to about 0.1).
        const float step = kRampSpan / float(frames);
        for (const auto& w : writers) {
            // step is captured by value for the same reason: it belongs to this turn of the loop
            // over the sizes.
            auto op = [f = w.op, step](float* from, uint8_t* to, int32_t n) {
                return (gConverter.*f)(from, to, n, 0.8f, step, 0.0f, false);
            };
            benchmark::RegisterBenchmark(joined({"BM_", w.name, "RampSized", size}).c_str(),
                                         BM_WriteSized<decltype(op)>, op, w.bytes, frames);
        }
        auto s32Ramp = [step](float* from, uint8_t* to, int32_t n) {
            return gConverter.writeS32Lsb(from, to, n, 0.8f, step, 0.0f, false, 0);
        };
        benchmark::RegisterBenchmark(joined({"BM_writeS32LsbRampSized", size}).c_str(),
                                     BM_WriteSized<decltype(s32Ramp)>, s32Ramp, 4, frames);
        for (const auto& w : kTwoSourceRamps)
            benchmark::RegisterBenchmark(joined({"BM_", w.name, "RampSized", size}).c_str(), w.run, w.bytes, frames);
        for (const auto& r : kSizedReaders)
            benchmark::RegisterBenchmark(joined({"BM_", r.name, "Sized", size}).c_str(), BM_ReadSized, r.op, r.bytes,
                                         frames);
    }
}

// Each sized mono writer, steady and on a ramp, against the copies of the bytes it writes
// ("out") and of the floats it reads ("in"), and (steady) against the plain conversion of
// its width.
void addRatioRows(PeerRatioReporter& reporter)
{
    // Names and widths have to match those in registerSized(), with writeS32Lsb added, because
    // both parts of a peer's name are made from them.
    const struct {
        const char* name;
        int32_t bytes;
    } writers[] = {{"writeS8", 1},     {"writeU8", 1},     {"writeS16Lsb", 2}, {"writeS16Msb", 2},
                   {"writeS24Lsb", 3}, {"writeS24Msb", 3}, {"writeS32Lsb", 4}};
    for (const int32_t frames : kSizedFrames)
        for (const auto& w : writers) {
            const std::string size = joined({"/", std::to_string(frames)});
            // For writeS16Lsb at 512 frames, out is "/2/512" and in is "/4/512", since a float is
            // 4 bytes. For writeS32Lsb the two are equal, and its in and out peers are the same
            // benchmarks.
            const std::string out = joined({"/", std::to_string(w.bytes), size});
            const std::string in = joined({"/4", size});
            std::vector<PeerRatioReporter::Peer> peers = {{"copy loop(out)", joined({"BM_CopyLoopSized", out})},
                                                          {"memcpy(out)", joined({"BM_MemcpySized", out})},
                                                          {"copy loop(in)", joined({"BM_CopyLoopSized", in})},
                                                          {"memcpy(in)", joined({"BM_MemcpySized", in})}};
            // The plain conversion is registered for widths 1 to 3 only. It is chosen by width, so
            // writeS16Lsb and writeS16Msb are both set against BM_ConvertPlainlySized/2.
            if (w.bytes < 4)
                peers.push_back({"plain conversion", joined({"BM_ConvertPlainlySized", out})});
            reporter.add({joined({w.name, size}), joined({"BM_", w.name, "Sized", size}), frames, peers});
            // Keeps the four copies and drops the plain conversion, which runs at a steady gain
            // and is no peer for a ramp. This depends on it being pushed last; a 4-byte writer has
            // four peers already.
            peers.resize(4);
            reporter.add({joined({w.name, " ramp", size}), joined({"BM_", w.name, "RampSized", size}), frames, peers});
        }
    // The two-source writers on a ramp against the copies of the two floats a frame that
    // they read ("in"), block against block.
    for (const int32_t frames : kSizedFrames)
        for (const auto& w : kTwoSourceRamps) {
            const std::string size = joined({"/", std::to_string(frames)});
            // The 8 in the peers' names is two floats of 4 bytes, so at 512 frames the copies move
            // 4096 bytes, as much as the writer reads.
            reporter.add({joined({w.name, " ramp", size}),
                          joined({"BM_", w.name, "RampSized", size}),
                          frames,
                          {{"copy loop(in)", joined({"BM_CopyLoopSized/8", size})},
                           {"memcpy(in)", joined({"BM_MemcpySized/8", size})}}});
        }
    // The readers: "in" is the stored samples, "out" the floats.
    for (const int32_t frames : kSizedFrames)
        for (const auto& r : kSizedReaders) {
            const std::string size = joined({"/", std::to_string(frames)});
            // The reverse of the writers: the stored width is on the in side and the floats' 4
            // bytes are on the out side. For readS24Lsb at 512 frames that gives "/3/512" and
            // "/4/512"; for the 32-bit readers both are "/4/512".
            const std::string in = joined({"/", std::to_string(r.bytes), size});
            const std::string out = joined({"/4", size});
            reporter.add({joined({r.name, size}),
                          joined({"BM_", r.name, "Sized", size}),
                          frames,
                          {{"copy loop(in)", joined({"BM_CopyLoopSized", in})},
                           {"memcpy(in)", joined({"BM_MemcpySized", in})},
                           {"copy loop(out)", joined({"BM_CopyLoopSized", out})},
                           {"memcpy(out)", joined({"BM_MemcpySized", out})}}});
        }
}

using C = IntFloatConverter;

// Readers run at gain 0.5 and, for the float copies, at unity; writers steady and ramping.
#define LUMETRA_BENCH_FN_READ BM_Read
// These names are pasted together from the kind that an entry of the operation list gives, and
// lead to the benchmark whose call has that kind's arguments. A new kind needs a line here and one
// in the IS_READ group.
#define LUMETRA_BENCH_FN_READ32 BM_Read32
#define LUMETRA_BENCH_FN_READST BM_ReadStereo
#define LUMETRA_BENCH_FN_READST32 BM_ReadStereo32
#define LUMETRA_BENCH_FN_WRITE BM_Write
#define LUMETRA_BENCH_FN_WRITE32 BM_Write32
#define LUMETRA_BENCH_FN_MIX BM_Mix
#define LUMETRA_BENCH_FN_MIX32 BM_Mix32
#define LUMETRA_BENCH_FN_MIXONE BM_MixOne
#define LUMETRA_BENCH_FN_WRITEST BM_WriteStereo
// Tells whether the float handed to the benchmark is a gain (readers) or a gain step (writers and
// mixes), and with it which pair of runs is registered.
#define LUMETRA_BENCH_IS_READ_READ true
#define LUMETRA_BENCH_IS_READ_READ32 true
#define LUMETRA_BENCH_IS_READ_READST true
#define LUMETRA_BENCH_IS_READ_READST32 true
#define LUMETRA_BENCH_IS_READ_WRITE false
#define LUMETRA_BENCH_IS_READ_WRITE32 false
#define LUMETRA_BENCH_IS_READ_MIX false
#define LUMETRA_BENCH_IS_READ_MIX32 false
#define LUMETRA_BENCH_IS_READ_MIXONE false
#define LUMETRA_BENCH_IS_READ_WRITEST false

void registerAll()
{
    // Registered by hand because this benchmark takes no float parameter and so doesn't fit the
    // macro below.
    benchmark::RegisterBenchmark("BM_writeS8StereoShort/100", BM_WriteStereoShort<&C::writeS8Stereo>, 1);
    benchmark::RegisterBenchmark("BM_writeS16LsbStereoShort/100", BM_WriteStereoShort<&C::writeS16LsbStereo>, 2);
    benchmark::RegisterBenchmark("BM_writeS24LsbStereoShort/100", BM_WriteStereoShort<&C::writeS24LsbStereo>, 3);
    for (int32_t bytes : {1, 2, 3, 4})
        for (int32_t channels : {1, 2}) {
            // Bytes per sample, then channels: "2x1" is 16-bit mono and "3x2" is 24-bit stereo.
            const std::string shape = std::to_string(bytes) + "x" + std::to_string(channels);
            benchmark::RegisterBenchmark(("BM_CopyLoop/" + shape).c_str(), BM_CopyLoop, bytes, channels);
            benchmark::RegisterBenchmark(("BM_Memcpy/" + shape).c_str(), BM_Memcpy, bytes, channels);
        }
// Registers two runs for each entry of the list. An entry of kind READ named readS16Lsb with
// format S16Lsb becomes BM_readS16Lsb/gain at 0.5 and BM_readS16Lsb/unity at 1.0, both with 2
// bytes; a WRITE entry gets /steady with step 0 and /ramp with kRampStep. The test is an ordinary
// if, so both branches compile for each entry, which works because the benchmarks named above
// share one parameter list.
#define LUMETRA_BENCH(kind, name, format, clip)                                                                \
    if (LUMETRA_BENCH_IS_READ_##kind) {                                                                       \
        benchmark::RegisterBenchmark("BM_" #name "/gain", LUMETRA_BENCH_FN_##kind<&C::name>, kBytes_##format,  \
                                     0.5f);                                                                   \
        benchmark::RegisterBenchmark("BM_" #name "/unity", LUMETRA_BENCH_FN_##kind<&C::name>, kBytes_##format, \
                                     1.0f);                                                                   \
    } else {                                                                                                  \
        benchmark::RegisterBenchmark("BM_" #name "/steady", LUMETRA_BENCH_FN_##kind<&C::name>, kBytes_##format, \
                                     0.0f);                                                                   \
        benchmark::RegisterBenchmark("BM_" #name "/ramp", LUMETRA_BENCH_FN_##kind<&C::name>, kBytes_##format,  \
                                     kRampStep);                                                              \
    }
    LUMETRA_CONVERTER_OPERATIONS(LUMETRA_BENCH)
#undef LUMETRA_BENCH
    registerSized();
}

} // namespace

void registerConversions() { registerAll(); }

} // namespace lumetra

int main(int argc, char** argv)
{
    // Comes before the run, since the benchmarks are registered from code at run time and the
    // library can run only those that it knows by then.
    lumetra::registerConversions();
    // The callback supplies the report's rows, which refer to benchmarks by name, so it relies on
    // the registration above having used the same names.
    return lumetra::runWithPeerRatios(
        argc, argv, lumetra::PeerRatioReporter::Clock::cpu,
        lumetra::joined({"Mono writers against copies, copy loop in ", lumetra::cloneInstructionSet()}),
        [](lumetra::PeerRatioReporter& reporter) { lumetra::addRatioRows(reporter); });
}
