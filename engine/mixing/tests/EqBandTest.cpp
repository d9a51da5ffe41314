/*
 * Checks the filter designs of an EqBand by working out, from its five coefficients, the gain in
 * dB they give at chosen frequencies. bandOf sets type, frequency, width and gain through the
 * setters, and responseDb evaluates the resulting coefficients at the band's sampleRate, so no
 * audio is run. Flat and limited designs are compared coefficient by coefficient, because a
 * tolerance in dB would let small deviations pass. The last two tests cover the fallback for an
 * unknown type and the historyClears counter that the setters advance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/mixing/EqBand.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Response in dB of the band's design as the filter runs it:
// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
double responseDb(const EqBand& band, double hz)
{
    // z holds z^-1 on the unit circle: 0 Hz gives 1 and half the sample rate gives -1, which the
    // pass-band checks below rely on.
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / band.sampleRate);
    const auto num = band.b0 + band.b1 * z + band.b2 * z * z;
    const auto den = 1.0 + band.a1 * z + band.a2 * z * z;
    return 20.0 * std::log10(std::abs(num / den));
}

EqBand bandOf(int32_t type, float hz, float gainDb, float width = 0.25f)
{
    EqBand band;
    band.setType(type);
    band.setFrequency(hz);
    band.setWidth(width);
    // The setter counts gain in steps of 6 dB, so 12 dB is passed as 2.0.
    band.setGain(gainDb / 6.0f);
    return band;
}

TEST(EqBand, StartsAsAFlatPeakBandAt4000Hz)
{
    EqBand band;
    EXPECT_EQ(band.type, EqBand::kPeak);
    EXPECT_EQ(band.frequency, 4000.0f);
    EXPECT_EQ(band.width, 0.25f);
    EXPECT_EQ(band.rangeLow, 20.0f);
    EXPECT_EQ(band.rangeHigh, 20000.0f);
    EXPECT_EQ(band.on, 0);
    EXPECT_EQ(band.b0, 1.0);
    EXPECT_EQ(band.a1, 0.0);
}

TEST(EqBand, PeakBandAndItsMirror)
{
    for (float sign : {1.0f, -1.0f}) {
        const EqBand band = bandOf(EqBand::kPeak, 1000, sign * 12.0f, 2.0f / 36.0f); // Q = 2
        EXPECT_NEAR(responseDb(band, 1000), sign * 12.0, 0.05);
        EXPECT_NEAR(responseDb(band, 500), sign * 8.3, 0.1);
        EXPECT_NEAR(responseDb(band, 2000), sign * 8.3, 0.1);
        EXPECT_NEAR(responseDb(band, 20), 0.0, 0.1);
    }
}

TEST(EqBand, ShelvesLiftTheirEnd)
{
    const EqBand high = bandOf(EqBand::kHighShelf, 1000, 12.0f);
    EXPECT_NEAR(responseDb(high, 20), 0.0, 0.1);
    EXPECT_NEAR(responseDb(high, 1000), 2.9, 0.1);
    EXPECT_NEAR(responseDb(high, 20000), 12.0, 0.1);
    const EqBand low = bandOf(EqBand::kLowShelf, 1000, 12.0f);
    EXPECT_NEAR(responseDb(low, 20), 12.1, 0.1);
    EXPECT_NEAR(responseDb(low, 20000), 0.0, 0.1);
    const EqBand cut = bandOf(EqBand::kLowShelf, 1000, -12.0f);
    EXPECT_NEAR(responseDb(cut, 20), -12.1, 0.1);
}

TEST(EqBand, SmallGainsAreExactlyFlat)
{
    // The flat zone is wider for the peak band (0.79 dB) than for the shelves (0.29 dB). Exact
    // equality demands the identity filter itself, not a design that merely comes close to it.
    for (auto [type, db] : {std::pair{EqBand::kPeak, 0.79f}, std::pair{EqBand::kPeak, -0.79f},
                            std::pair{EqBand::kHighShelf, 0.29f}, std::pair{EqBand::kLowShelf, -0.29f}}) {
        const EqBand band = bandOf(type, 1000, db);
        EXPECT_EQ(band.b0, 1.0);
        EXPECT_EQ(band.b1, 0.0);
        EXPECT_EQ(band.b2, 0.0);
        EXPECT_EQ(band.a1, 0.0);
        EXPECT_EQ(band.a2, 0.0);
    }
}

TEST(EqBand, PassBandsAreLimited)
{
    // Equal coefficients at 20000 and 12000 Hz mean that the low-pass frequency is capped at 12000
    // Hz or below.
    const EqBand at20k = bandOf(EqBand::kLowPass, 20000, 0.0f);
    const EqBand at12k = bandOf(EqBand::kLowPass, 12000, 0.0f);
    EXPECT_EQ(at20k.b0, at12k.b0);
    EXPECT_EQ(at20k.a1, at12k.a1);
    EXPECT_EQ(at20k.a2, at12k.a2);
    // High-pass: nothing at DC; low-pass: nothing at half the rate.
    const EqBand hp = bandOf(EqBand::kHighPass, 1000, 0.0f);
    EXPECT_NEAR(hp.b0 + hp.b1 + hp.b2, 0.0, 1e-12);
    EXPECT_NEAR(responseDb(hp, 20000), 0.0, 0.5);
    const EqBand lp = bandOf(EqBand::kLowPass, 5000, 0.0f);
    EXPECT_NEAR(lp.b0 - lp.b1 + lp.b2, 0.0, 1e-12);
    EXPECT_NEAR(responseDb(lp, 20), 0.0, 0.1);
}

TEST(EqBand, ResonatorIsAStableBandPass)
{
    const EqBand band = bandOf(EqBand::kResonator, 4000, 0.0f);
    EXPECT_EQ(band.b1, 0.0);
    // With b1 = 0 and b2 = -b0 the numerator is b0 (1 - z^-2), which is zero at DC and at half the
    // rate.
    EXPECT_EQ(band.b2, -band.b0);
    // Subtractive feedback p and r; the stored added form is (-p, -r).
    EXPECT_EQ(band.resonatorCoefs[1], float(-band.a1));
    EXPECT_EQ(band.resonatorCoefs[2], float(-band.a2));
    EXPECT_GT(band.a2, 0.0);
    EXPECT_LT(band.a2, 1.0); // poles of radius sqrt(r) inside the unit circle
    // A negative discriminant makes the poles a complex pair, and only then is a2 the square of
    // their radius.
    EXPECT_LT(band.a1 * band.a1, 4.0 * band.a2);
    EXPECT_LT(responseDb(band, 1), -60.0);
}

TEST(EqBand, UnknownTypeBecomesAPeakBand)
{
    EqBand band;
    // The gain is set before the type, so the fallback must design with the gain already stored:
    // 2.0 is the 12 dB of the band it is compared with.
    band.setGain(2.0f);
    band.setType(7);
    EXPECT_EQ(band.type, EqBand::kPeak);
    const EqBand peak = bandOf(EqBand::kPeak, 4000, 12.0f);
    EXPECT_EQ(band.b0, peak.b0);
}

TEST(EqBand, SettersStoreChangesAndAskForHistoryClears)
{
    EqBand band;
    // Clears are counted from here, so the test does not depend on the counter's starting value.
    const uint32_t clears = band.historyClears;
    band.setOn(true);
    EXPECT_EQ(band.on, 1);
    EXPECT_EQ(band.onRemembered, 1);
    EXPECT_EQ(band.historyClears, clears + 1);
    band.setOn(true); // no change, no clear
    EXPECT_EQ(band.historyClears, clears + 1);
    band.setType(EqBand::kHighShelf);
    EXPECT_EQ(band.historyClears, clears + 2);
    EXPECT_EQ(band.setGain(1.5f), 1.5f);
    const double b0 = band.b0;
    band.setRange(100.0f, 8000.0f);
    EXPECT_EQ(band.rangeLow, 100.0f);
    EXPECT_EQ(band.b0, b0); // the shelf does not use the range
    band.setSampleRate(96000.0);
    EXPECT_NE(band.b0, b0);
}

}} // namespace
} // namespace lumetra
