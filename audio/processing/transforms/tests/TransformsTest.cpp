// The packed real FFT and the Hartley transform: known vectors, a naive DFT and
// DHT at small sizes, round trips over every accepted size, the sizes refused
// at and around the bounds, the pair accessors and the magnitudes, and plans
// made from several threads at once.
#include "audio/processing/transforms/MRealTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kTwoPi = 6.283185307179586;
// The start value of the maximum in fillBins, compared exactly below: it comes back unchanged when
// no k satisfies 1 <= k < N/2.
constexpr double kLowest = -3.4028234663852886e38;

// The same length and seed give the same samples on every run, so a failure can be repeated.
// Values lie in [-1, 1): word 0 gives -1, word 2^31 gives 0.
std::vector<float> noise(int32_t n, uint32_t seed)
{
    // The values std::uniform_real_distribution<float>(-1, 1) draws from this engine (one
    // 32-bit word over 2^32, kept below 1), without the logarithm it takes for each value:
    // unoptimised, that was most of the round trips' time.
    std::mt19937 random(seed);
    std::vector<float> samples(static_cast<size_t>(n));
    for (float& s : samples) {
        float unit = float(random() - std::mt19937::min()) / 4294967296.0f;
        // A float holds 24 significant bits, so the topmost words round up: 4294967295 becomes
        // 2^32 and the quotient exactly 1. Stepping down to 1 - 2^-24 keeps the sample below 1, at
        // 1 - 2^-23.
        if (unit >= 1.0f)
            unit = std::nextafter(1.0f, 0.0f);
        s = unit * 2.0f - 1.0f;
    }
    return samples;
}

// X[k] in double for k = 0 .. N/2.
std::vector<std::pair<double, double>> naiveDft(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<std::pair<double, double>> bins(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
        for (size_t t = 0; t < n; ++t) {
            // Whole turns are dropped in integers before the division, which keeps the angle small
            // and precise: for N = 8, k = 3, t = 5 the product 15 becomes 7, or -7/8 of a turn.
            // The minus sign is the convention of FFTW's forward transform.
            const double angle = -kTwoPi * double(k * t % n) / double(n);
            bins[k].first += x[t] * std::cos(angle);
            bins[k].second += x[t] * std::sin(angle);
        }
    return bins;
}

// Each H[k] sums x[t] * (cos + sin) at a positive angle, which equals Re - Im of the DFT bin that
// naiveDft gives. All N values are distinct outputs here, so k runs to N - 1 rather than N/2.
std::vector<double> naiveDht(const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> h(n);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t) {
            const double angle = kTwoPi * double(k * t % n) / double(n);
            h[k] += x[t] * (std::cos(angle) + std::sin(angle));
        }
    return h;
}

// Two inputs with all their energy in one bin pin down the two special slots: a constant lands in
// DC at [0], and a sign flip on each sample lands in Nyquist at [1]. Both reach N because the
// forward transform is unscaled.
TEST(RealFftTest, KnownVectorsGiveTheirPackedSpectra)
{
    for (int32_t n : {8, 16, 1024}) {
        MRealFft fft(n);
        std::vector<float> ones(static_cast<size_t>(n), 1.0f);
        ASSERT_TRUE(fft.transform(true, ones.data(), ones.data(), n));
        EXPECT_FLOAT_EQ(ones[0], float(n));
        for (int32_t i = 1; i < n; ++i)
            EXPECT_NEAR(ones[size_t(i)], 0.0f, 1e-4) << "N " << n << " float " << i;

        std::vector<float> alternating(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            alternating[size_t(i)] = i % 2 ? -1.0f : 1.0f;
        ASSERT_TRUE(fft.transform(true, alternating.data(), alternating.data(), n));
        EXPECT_NEAR(alternating[0], 0.0f, 1e-4);
        EXPECT_FLOAT_EQ(alternating[1], float(n));
        for (int32_t i = 2; i < n; ++i)
            EXPECT_NEAR(alternating[size_t(i)], 0.0f, 1e-4) << "N " << n << " float " << i;
    }
}

// Compares every packed float with the reference, so a swapped pair, a wrong sign of the imaginary
// part or a shifted bin shows up.
TEST(RealFftTest, ForwardAgreesWithANaiveDftInThePackedLayout)
{
    for (int32_t n : {8, 16, 32, 256}) {
        std::vector<float> x = noise(n, uint32_t(n));
        const auto bins = naiveDft(x);
        MRealFft fft(n);
        ASSERT_TRUE(fft.transform(true, x.data(), x.data(), n));
        // The allowance grows with the number of terms summed: 8e-5 for N = 8, 2.56e-3 for N =
        // 256.
        const double tolerance = 1e-5 * n;
        // Only real parts are compared for DC and Nyquist. Their imaginary parts are zero for real
        // input, which is what lets N/2 + 1 bins fit into N floats.
        EXPECT_NEAR(x[0], bins[0].first, tolerance);
        EXPECT_NEAR(x[1], bins[size_t(n / 2)].first, tolerance);
        for (int32_t k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(x[size_t(2 * k)], bins[size_t(k)].first, tolerance) << "N " << n << " bin " << k;
            EXPECT_NEAR(x[size_t(2 * k + 1)], bins[size_t(k)].second, tolerance) << "N " << n << " bin " << k;
        }
    }
}

TEST(RealFftTest, RoundTripsReturnTheInputForEveryAcceptedSize)
{
    // One object serves every size. Each step passes a size other than the stored one, so
    // transform goes through prepare, which releases the old scratch and takes a new one.
    MRealFft fft(MRealFft::kMinimumSize);
    // Runs over the 21 powers from 2^3 to 2^23; the last doubling gives 2^24, well inside int32_t,
    // and ends the loop.
    for (int32_t n = MRealFft::kMinimumSize; n <= MRealFft::kMaximumSize; n *= 2) {
        std::vector<float> x = noise(n, 7u + uint32_t(n));
        const std::vector<float> original = x;
        ASSERT_TRUE(fft.transform(true, x.data(), x.data(), n)) << n;
        ASSERT_TRUE(fft.transform(false, x.data(), x.data(), n)) << n;
        EXPECT_EQ(fft.getSize(), n);
        float worst = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(x[i] - original[i]));
        EXPECT_LT(worst, 1e-5f) << "N " << n;
    }
}

TEST(RealFftTest, BuffersThatFftwCannotUseDirectlyGiveTheSameResult)
{
    const int32_t n = 64;
    // The extra float leaves room for 64 samples starting at index 1.
    std::vector<float> storage(size_t(n) + 1);
    float* shifted = storage.data() + 1; // four bytes off any vector alignment
    const std::vector<float> x = noise(n, 3);
    std::copy(x.begin(), x.end(), shifted);
    std::vector<float> plain = x;
    MRealFft fft(n);
    // When FFTW reports a nonzero alignment for the buffer, transform copies the samples into its
    // own scratch and runs the plan there, since the shared plans were made on aligned arrays. The
    // caller still finds the result in the buffer it passed.
    ASSERT_TRUE(fft.transform(true, shifted, shifted, n));
    ASSERT_TRUE(fft.transform(true, plain.data(), plain.data(), n));
    for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(shifted[i], plain[size_t(i)], 1e-5) << i;
    // The inverse has its own detour: the plan writes to the scratch and the scaling loop carries
    // the values back to the caller.
    ASSERT_TRUE(fft.transform(false, shifted, shifted, n));
    for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(shifted[i], x[size_t(i)], 1e-6) << i;
}

TEST(RealFftTest, SizesAreAcceptedOnlyAsPowersOfTwoWithinTheBounds)
{
    struct Row {
        int32_t size;
        bool accepted;
    };
    // Zero passes the bit test of acceptsSize (0 & -1 is 0), so only the lower bound refuses it,
    // as it does 4 and -8. For 1000 the bit test decides: 1000 & 999 is 992. The rows around 8 and
    // 2^23 catch a bound that is off by one.
    const Row rows[] = {
        {0, false},
        {4, false},
        {7, false},
        {8, true},
        {9, false},
        {16, true},
        {1000, false},
        {1024, true},
        {(1 << 23) - 1, false},
        {1 << 23, true},
        {(1 << 23) + 1, false},
        {1 << 24, false},
        {-8, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MRealFft::acceptsSize(row.size), row.accepted) << row.size;
        // The constructor cannot report a refusal, so isReady and getSize are how a caller learns
        // of it.
        MRealFft fft(row.size);
        EXPECT_EQ(fft.isReady(), row.accepted) << row.size;
        EXPECT_EQ(fft.getSize(), row.accepted ? row.size : 0) << row.size;
    }
    // A refused call changes nothing and leaves the object usable for a good
    // size.
    MRealFft fft(8);
    std::vector<float> x(1000, 0.5f);
    // The size differs from the prepared 8, so prepare runs and drops the old plans and scratch
    // before it checks the new size. The object is left at size 0 and the samples are never
    // reached.
    EXPECT_FALSE(fft.transform(true, x.data(), x.data(), 1000));
    EXPECT_EQ(fft.getSize(), 0);
    EXPECT_EQ(x[0], 0.5f);
    EXPECT_FALSE(fft.transform(true, x.data(), x.data(), 4));
    // Size 8 has to be prepared anew after the refusals. Only the first eight samples take part,
    // so DC is 8 * 0.5 = 4.
    EXPECT_TRUE(fft.transform(true, x.data(), x.data(), 8));
    EXPECT_FLOAT_EQ(x[0], 4.0f);
}

TEST(RealFftTest, SeparateBuffersAreRefusedUntouched)
{
    MRealFft fft(8);
    std::vector<float> in(8, 1.0f), out(8, -2.0f);
    // The pointers are compared before the size or the samples are looked at, so neither buffer
    // changes.
    EXPECT_FALSE(fft.transform(true, in.data(), out.data(), 8));
    EXPECT_EQ(in, std::vector<float>(8, 1.0f));
    EXPECT_EQ(out, std::vector<float>(8, -2.0f));
}

TEST(RealFftTest, BinsMagnitudesAndLevelsReadThePackedPairs)
{
    MRealFft fft(8);
    // Packed for N = 8: DC -3, Nyquist 5, then the pairs (3, 4), (0, 1) and (6, 8) for k = 1 to 3,
    // with magnitudes 5, 1 and 10.
    std::vector<float> spectrum = {-3.0f, 5.0f, 3.0f, 4.0f, 0.0f, 1.0f, 6.0f, 8.0f};
    double re = 0.0, im = 0.0;
    fft.getBin(spectrum.data(), 0, re, im);
    EXPECT_EQ(re, -3.0);
    EXPECT_EQ(im, 5.0);
    fft.getBin(spectrum.data(), 3, re, im);
    EXPECT_EQ(re, 6.0);
    EXPECT_EQ(im, 8.0);
    // setBin narrows the doubles to float, hence the float literals in the checks.
    fft.setBin(spectrum.data(), 2, 0.1, -0.2);
    EXPECT_EQ(spectrum[4], 0.1f);
    EXPECT_EQ(spectrum[5], -0.2f);
    // Puts the pair (0, 1) back, since the magnitudes below count on it.
    fft.setBin(spectrum.data(), 2, 0.0, 1.0);

    // N/2 entries are enough: index 0 and the bins 1 to N/2 - 1.
    std::vector<float> out(4, 99.0f);
    // The first value is copied raw (not squared); the largest counts from k = 1
    // only.
    EXPECT_DOUBLE_EQ(fft.getMagnitudes(spectrum.data(), out.data(), 8), 10.0);
    EXPECT_EQ(out[0], -3.0f);
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(out[3], 10.0f);
    // The largest power is 6*6 + 8*8 = 100 at k = 3. Bin 2 has power 1, whose logarithm is exactly
    // 0.
    EXPECT_NEAR(fft.getLevels(spectrum.data(), out.data(), 8), 10.0 * std::log(100.0), 1e-4);
    EXPECT_EQ(out[0], -3.0f);
    EXPECT_NEAR(out[1], 10.0 * std::log(25.0), 1e-4);
    EXPECT_EQ(out[2], 0.0f);
    // Four points have one bin above DC; two have none.
    EXPECT_DOUBLE_EQ(fft.getMagnitudes(spectrum.data(), out.data(), 4), 5.0);
    // The bin count follows the size argument, not the object's own size: for 2 the loop from k =
    // 1 to below 1 never runs.
    EXPECT_EQ(fft.getMagnitudes(spectrum.data(), out.data(), 2), kLowest);
    EXPECT_EQ(fft.getLevels(spectrum.data(), out.data(), 2), kLowest);
}

TEST(HartleyTransformTest, AgreesWithANaiveDhtAndInvertsItself)
{
    // Size 2 lies below the packed FFT's minimum; the Hartley transform takes any N from 1 up to
    // its maximum.
    for (int32_t n : {2, 8, 64, 512}) {
        std::vector<float> x = noise(n, 11u + uint32_t(n));
        const std::vector<double> h = naiveDht(x);
        // A separate output keeps x intact, so it can serve as the reference for the way back.
        std::vector<float> out(static_cast<size_t>(n));
        MHartleyTransform hartley;
        ASSERT_TRUE(hartley.transform(true, x.data(), out.data(), n));
        EXPECT_EQ(hartley.getSize(), n);
        for (int32_t k = 0; k < n; ++k)
            EXPECT_NEAR(out[size_t(k)], h[size_t(k)], 1e-5 * n) << "N " << n << " bin " << k;
        // In place, back to the input.
        ASSERT_TRUE(hartley.transform(false, out.data(), out.data(), n));
        for (int32_t k = 0; k < n; ++k)
            EXPECT_NEAR(out[size_t(k)], x[size_t(k)], 1e-6) << "N " << n << " point " << k;
    }
}

// Only t = 0 contributes, at angle 0 where cos + sin is 1, so every H[k] equals the impulse
// itself.
TEST(HartleyTransformTest, AUnitImpulseGivesAllOnes)
{
    for (int32_t n : {2, 16, 4096}) {
        std::vector<float> x(static_cast<size_t>(n), 0.0f);
        x[0] = 1.0f;
        MHartleyTransform hartley;
        ASSERT_TRUE(hartley.transform(true, x.data(), x.data(), n));
        for (int32_t k = 0; k < n; ++k)
            ASSERT_EQ(x[size_t(k)], 1.0f) << "N " << n << " bin " << k;
    }
}

TEST(HartleyTransformTest, RoundTripsAtSizesBeyondThePackedFft)
{
    // 2^24 is twice the largest size MRealFft accepts and still below the Hartley limit of 2^26.
    for (int32_t n : {1 << 24}) {
        std::vector<float> x = noise(n, 5);
        const std::vector<float> original = x;
        MHartleyTransform hartley;
        ASSERT_TRUE(hartley.transform(true, x.data(), x.data(), n));
        ASSERT_TRUE(hartley.transform(false, x.data(), x.data(), n));
        float worst = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::fabs(x[i] - original[i]));
        EXPECT_LT(worst, 1e-5f) << n;
    }
    MHartleyTransform hartley;
    std::vector<float> x(4, 1.0f);
    EXPECT_FALSE(hartley.transform(true, x.data(), x.data(), 0));
    // A single point is its own transform, as the kernel is 1 at angle 0.
    EXPECT_TRUE(hartley.transform(true, x.data(), x.data(), 1));
    EXPECT_EQ(x[0], 1.0f);
}

TEST(HartleyTransformTest, PairsAndMagnitudesReadMirroredValues)
{
    MHartleyTransform hartley;
    std::vector<float> data = {-2.0f, 3.0f, 1.0f, 0.5f, 4.0f, 1.0f, 2.0f, 4.0f};
    std::vector<float> scratch(8);
    // getBin and setBin find the mirror at size_ - k, and size_ is still 0 in a new object. The
    // transform of zeros serves only to store 8; without it, k = 1 would index -1.
    ASSERT_TRUE(hartley.transform(true, scratch.data(), scratch.data(), 8)); // size := 8
    double a = 0.0, b = 0.0;
    hartley.getBin(data.data(), 0, a, b);
    EXPECT_EQ(a, -2.0);
    EXPECT_EQ(b, 0.0);
    hartley.getBin(data.data(), 1, a, b);
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(b, 4.0);
    hartley.setBin(data.data(), 0, 7.0, 9.0); // k = 0 has no mirror
    EXPECT_EQ(data[0], 7.0f);
    EXPECT_EQ(data[7], 4.0f);
    // The mirror of k = 2 is 8 - 2 = 6.
    hartley.setBin(data.data(), 2, 1.5, 2.5);
    EXPECT_EQ(data[2], 1.5f);
    EXPECT_EQ(data[6], 2.5f);
    // The negative first value returns for the checks of out[0]: copied raw by getMagnitudes, fed
    // to a logarithm by getLevels.
    hartley.setBin(data.data(), 0, -2.0, 0.0);

    std::vector<float> out(4);
    // The pairs are now (3, 4), (1.5, 2.5) and (0.5, 1), so k = 1 gives the largest magnitude, 5,
    // and the largest power, 25.
    EXPECT_DOUBLE_EQ(hartley.getMagnitudes(data.data(), out.data(), 8), 5.0);
    EXPECT_EQ(out[0], -2.0f);
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_NEAR(hartley.getLevels(data.data(), out.data(), 8), 10.0 * std::log(25.0), 1e-4);
    EXPECT_TRUE(std::isnan(out[0])); // 20 ln of a negative first value
    EXPECT_EQ(hartley.getMagnitudes(data.data(), out.data(), 2), kLowest);
}

TEST(RealFftTest, ObjectsOnSeveralThreadsPlanAndTransformAtOnce)
{
    // The sizes 8, 64 and 512 occur twice, so two threads may ask for the same plan at once, while
    // the other sizes add entries to the same map.
    const std::vector<int32_t> sizes = {8, 64, 512, 4096, 32768, 8, 64, 512};
    // Each thread writes its own element, so the counters need no lock. They are checked on the
    // main thread once all threads have been joined.
    std::vector<int> failures(sizes.size(), 0);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while earlier threads are running; the
    // vectors captured by reference outlive the joins.
    for (size_t t = 0; t < sizes.size(); ++t)
        threads.emplace_back([&, t] {
            const int32_t n = sizes[t];
            for (int round = 0; round < 4; ++round) {
                std::vector<float> x = noise(n, uint32_t(t * 10 + size_t(round)));
                const std::vector<float> original = x;
                // The transform objects are local to the thread, as their scratch buffers are not
                // guarded; only the plans behind them are shared.
                MRealFft fft(n);
                MHartleyTransform hartley;
                // Both round trips run one after the other on the same buffer, so the comparison
                // below covers their combined error. The chain stops at the first call that fails.
                if (!fft.transform(true, x.data(), x.data(), n) || !fft.transform(false, x.data(), x.data(), n) ||
                    !hartley.transform(true, x.data(), x.data(), n) || !hartley.transform(false, x.data(), x.data(), n))
                    ++failures[t];
                // Counts at most one mismatch per round, however many samples differ.
                for (size_t i = 0; i < x.size(); ++i)
                    if (std::fabs(x[i] - original[i]) > 1e-5f) {
                        ++failures[t];
                        break;
                    }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < sizes.size(); ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(RealFftTest, TheBaseTransformIsInert)
{
    // The base neither reads nor writes the buffers, so one array can stand for both spectrum and
    // output. Its size changes only through setSize, not through transform.
    MRealTransform base;
    std::vector<float> x = {1.0f, 2.0f};
    EXPECT_TRUE(base.transform(true, x.data(), x.data(), 2));
    EXPECT_EQ(x, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(base.getMagnitudes(x.data(), x.data(), 2), 0.0);
    EXPECT_EQ(base.getLevels(x.data(), x.data(), 2), 0.0);
    base.setSize(16);
    EXPECT_EQ(base.getSize(), 16);
}

}} // namespace
} // namespace lumetra::test
