// The second-order section and the memory pool.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/framework/dsp/Iir2nd.h"

TEST(Iir2nd, NewSectionIsBypassedAndPassesAudio)
{
    Iir2nd filter(2);
    EXPECT_TRUE(filter.isBypassed());
    std::vector<float> a = {1, 2, 3, 4}, b = {5, 6, 7, 8}, c(4), d(4);
    float* in[2] = {a.data(), b.data()};
    float* out[2] = {c.data(), d.data()};
    filter.ProcessSamples(in, out, 4);
    EXPECT_EQ(c, a);
    EXPECT_EQ(d, b);
    // The histories are those of a filter that passed the block.
    EXPECT_EQ(filter.inputHistory(1)[0], 8.0);
    // The newest input, 8, fills the first two slots and the one before it, 7, the third. The
    // output history has no such double and simply runs newest first.
    EXPECT_EQ(filter.inputHistory(1)[1], 8.0);
    EXPECT_EQ(filter.inputHistory(1)[2], 7.0);
    EXPECT_EQ(filter.outputHistory(0)[0], 4.0);
    EXPECT_EQ(filter.outputHistory(0)[1], 3.0);

    // Bypass follows from the coefficients: b = {1, 0, 0} without feedback is the identity, and
    // changing either set ends it until the identity is back.
    const double half[3] = {0.5, 0, 0}, identity[3] = {1, 0, 0};
    filter.SetCoeffB(half);
    EXPECT_FALSE(filter.isBypassed());
    filter.SetCoeffB(identity);
    EXPECT_TRUE(filter.isBypassed());
    const double feedback[2] = {0.0, 0.1};
    filter.SetCoeffA(feedback);
    EXPECT_FALSE(filter.isBypassed());
}

// A bypassed section must still record its histories. Had it not, the first averaged sample would
// come out as 0.25 instead of 0.5.
TEST(Iir2nd, LeavingTheIdentityContinuesFromThePassedBlock)
{
    const double b[3] = {1, 0, 0};
    Iir2nd filter(1, b);
    std::vector<float> block = {0.25f, 0.5f};
    float* io[1] = {block.data()};
    filter.ProcessSamples(io, io, 2);
    const double average[3] = {0.5, 0.5, 0.0};
    filter.SetCoeffB(average);
    std::vector<float> next = {0.5f};
    float* io2[1] = {next.data()};
    filter.ProcessSamples(io2, io2, 1);
    EXPECT_FLOAT_EQ(next[0], 0.5f);   // 0.5 * 0.5 + 0.5 * the passed block's last sample
}

TEST(Iir2nd, ImpulseDecaysToExactlyZero)
{
    // With a = {-0.5, 0} an output is the input plus half the previous output, so an impulse gives
    // 1, 1/2, 1/4 and, at the eighth sample, 2^-7 = 1/128.
    const double a[2] = {-0.5, 0.0};
    Iir2nd filter(1, nullptr, a);
    std::vector<float> block(8, 0.0f);
    block[0] = 1.0f;
    float* io[1] = {block.data()};
    filter.ProcessSamples(io, io, 8);
    EXPECT_FLOAT_EQ(block[7], 1.0f / 128.0f);
    EXPECT_EQ(filter.outputHistory(0)[0], 1.0 / 128.0);
    // Far below one step of 24 bits the tail is still kept, so where a block ends changes
    // nothing: 2^-99 (1.6e-30) is just above the floor (1e-30).
    std::vector<float> zeros(92, 0.0f);
    float* run[1] = {zeros.data()};
    // 92 more halvings take 2^-7 to 2^-99.
    filter.ProcessSamples(run, run, 92);
    EXPECT_EQ(filter.outputHistory(0)[0], std::ldexp(1.0, -99));
    // 2^-100 falls below it: flushed to exactly 0 at the block end, and the output stays 0.
    std::fill(block.begin(), block.end(), 0.0f);
    filter.ProcessSamples(io, io, 1);
    // The output sample still carries 2^-100, since the flush touches the stored history and not
    // the block already written. The older entry, 2^-99, is above the floor and stays.
    EXPECT_FLOAT_EQ(block[0], std::ldexp(1.0f, -100));
    EXPECT_EQ(filter.outputHistory(0)[0], 0.0);
    EXPECT_EQ(filter.outputHistory(0)[1], std::ldexp(1.0, -99));
    std::fill(block.begin(), block.end(), 0.0f);
    // The second feedback coefficient is 0, so the remaining 2^-99 adds nothing and moves out of
    // the history.
    filter.ProcessSamples(io, io, 8);
    EXPECT_EQ(filter.outputHistory(0)[0], 0.0);
    EXPECT_EQ(filter.outputHistory(0)[1], 0.0);
    for (float v : block)
        EXPECT_EQ(v, 0.0f);
}

TEST(Iir2nd, NonFiniteStateStartsAgainFromSilence)
{
    const double b[3] = {0.5, 0.25, 0.0}, a[2] = {-0.5, 0.0};
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (bool bypassed : {false, true}) {
            // Null coefficients leave the identity in place, so the bypassed path is tested for
            // the same recovery as the filtering one.
            Iir2nd filter(1, bypassed ? nullptr : b, bypassed ? nullptr : a);
            std::vector<float> block = {0.5f, bad};
            float* io[1] = {block.data()};
            filter.ProcessSamples(io, io, 2);
            // One bad sample at the end of the block clears the channel's whole history, including
            // the good 0.5 before it.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(filter.inputHistory(0)[k], 0.0) << bad << " bypassed " << bypassed;
            EXPECT_EQ(filter.outputHistory(0)[0], 0.0);
            EXPECT_EQ(filter.outputHistory(0)[1], 0.0);
            // The next block is what a new section makes of it.
            filter.SetCoeffA(a);
            filter.SetCoeffB(b);
            std::vector<float> next = {1.0f, 0.0f};
            float* io2[1] = {next.data()};
            filter.ProcessSamples(io2, io2, 2);
            EXPECT_FLOAT_EQ(next[0], 0.5f);
            // The second output is 0.25 * 1 from the earlier input plus 0.5 * 0.5 from the earlier
            // output. Anything left from the bad block would show here.
            EXPECT_FLOAT_EQ(next[1], 0.25f + 0.25f);
        }
    }
}

TEST(MemoryPool, SizesAlignmentAndOverflow)
{
    // Sizes include 7 spare bytes for alignment: 8 * 20 + 7 = 167. Below, two buffers of three
    // doubles take 24 + 7 = 31 each, plus two 8-byte pointers and 7 more.
    EXPECT_EQ(SizeofArray(8, 20), 167);
    EXPECT_EQ(SizeofBuffs(8, 2, 3), 2 * 31 + 8 * 2 + 7);
    MemoryPool pool(100);
    // An owned block gets 32 bytes beyond the request, as the overflow block does further down.
    EXPECT_EQ(pool.getCapacity(), 132);
    auto* bytes = static_cast<uint8_t*>(pool.NewArray(1, 3));
    double* first = pool.NewDoubleArray(2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
    EXPECT_EQ(first[0], 0.0);
    // Three bytes are used, so the next address divisible by 8 is 8 bytes from the start.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(first) - bytes, 8);
    double* big = pool.NewDoubleArray(20);   // 160 bytes: more than is left
    ASSERT_NE(pool.getOverflow(), nullptr);
    EXPECT_EQ(pool.getOverflow()->getCapacity(), 167 + 32);
    for (int i = 0; i < 20; ++i)
        big[i] = i;   // the overflow block really holds them
    // Allocation goes on after an overflow, and the rows must still be aligned and writable to
    // their last element.
    double** sets = pool.NewDoubles(3, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sets[i]) % 8, 0u);
        sets[i][3] = 1.0;
    }

    alignas(8) uint8_t outside[64];
    MemoryPool borrowed(40, outside, sizeof outside);
    // A lent buffer counts with its full 64 bytes, not the 40 asked for, and the first array
    // starts right at its beginning.
    EXPECT_EQ(borrowed.getCapacity(), 64);
    EXPECT_EQ(borrowed.NewArray(4, 2), static_cast<void*>(outside));
    EXPECT_THROW(MemoryPool(-1), MemoryPoolError);
}

TEST(MemoryPool, FilterStateFitsItsOwnPool)
{
    for (int32_t channels : {1, 2, 7}) {
        // The requests are two and three doubles per channel, then two and three for the section.
        // If Iir2ndMemSize came out short, the pool would have to open an overflow block.
        MemoryPool pool(Iir2ndMemSize(channels));
        pool.NewDoubles(channels, 2);
        pool.NewDoubles(channels, 3);
        pool.NewDoubleArray(2);
        pool.NewDoubleArray(3);
        EXPECT_EQ(pool.getOverflow(), nullptr) << channels;
    }
}

// A two-channel section runs both channels together; each must come out exactly as a
// one-channel section gives it, over blocks of every length the loop treats apart, with
// non-finite input restarting only its own channel.
TEST(Iir2nd, PairMatchesOneChannelSectionsBitForBit)
{
    const double b[3] = {0.3, -0.41, 0.2}, a[2] = {-1.6, 0.7};
    Iir2nd pair(2, b, a), left(1, b, a), right(1, b, a);
    uint32_t seed = 12345;
    auto noise = [&] {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every run.
        // Dividing by 2^31 brings it to about -1..1.
        seed = seed * 1664525u + 1013904223u;
        return float(int32_t(seed)) / 2147483648.0f;
    };
    for (int32_t frames : {1, 2, 3, 64, 511}) {
        std::vector<float> l(frames), r(frames);
        for (int32_t n = 0; n < frames; ++n) {
            l[n] = noise();
            // Infinity goes into the right channel alone, in the middle of the three-frame block,
            // so the left one must carry on undisturbed.
            r[n] = frames == 3 && n == 1 ? std::numeric_limits<float>::infinity() : noise();
        }
        // The single sections work in place on copies while the pair writes to separate buffers,
        // so both ways of calling are compared.
        std::vector<float> pl(frames), pr(frames), ol = l, orr = r;
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {pl.data(), pr.data()};
        pair.ProcessSamples(in, out, frames);
        float* one[1] = {ol.data()};
        left.ProcessSamples(one, one, frames);
        one[0] = orr.data();
        right.ProcessSamples(one, one, frames);
        for (int32_t n = 0; n < frames; ++n) {
            // Bytes are compared because == would fail for equal NaNs and would accept -0 for +0.
            ASSERT_EQ(std::memcmp(&pl[n], &ol[n], sizeof(float)), 0) << frames << " " << n;
            ASSERT_EQ(std::memcmp(&pr[n], &orr[n], sizeof(float)), 0) << frames << " " << n;
        }
        for (int c = 0; c < 2; ++c) {
            const Iir2nd& mono = c == 0 ? left : right;
            // The sections live on across block lengths, so their histories must agree as well or
            // the next block would start differently.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(pair.inputHistory(c)[k], mono.inputHistory(0)[k]) << frames << " " << c;
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(pair.outputHistory(c)[k], mono.outputHistory(0)[k]) << frames << " " << c;
        }
    }
}
