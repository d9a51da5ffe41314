// Equaliser band responses: peaks and their mirrors, flat dead zones, shelves, the pass
// filters' frequency limits, the resonator and the quotient by zero.
#include "midi/numeric/FilterResponse.h"

#include "midi/numeric/NumericHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

constexpr double kFs = 44100.0;

// The response in dB at one frequency (Hz).
double responseDb(const FilterResponse& filter, double hz)
{
    // computeCurve needs two points, so a second one is asked for 1e-9 of the sample rate further
    // on; only the first is read.
    Complex out[2];
    double minimum = 0, maximum = 0;
    filter.computeCurve(out, hz / filter.sampleRate, hz / filter.sampleRate + 1e-9, 2, minimum, maximum);
    return linearToDecibels(out[0].magnitude());
}

// gainSteps counts steps of 6 dB, so 2.0 asks for 12 dB.
FilterResponse band(int32_t type, float hz, float gainSteps, float quality = 0.1f)
{
    FilterResponse filter(2, 2);
    // Must come before configure, which designs with the sample rate it finds.
    filter.sampleRate = kFs;
    filter.configure(type, hz, gainSteps, quality);
    return filter;
}

TEST(FilterResponse, PeakAndItsMirror)
{
    const FilterResponse boost = band(FilterResponse::kPeak, 1000.0f, 2.0f);
    EXPECT_DOUBLE_EQ(boost.getGainDb(), 12.0);
    EXPECT_NEAR(responseDb(boost, 1000.0), 12.0, 0.05);
    EXPECT_NEAR(responseDb(boost, 20.0), 0.0, 0.5);
    const FilterResponse cut = band(FilterResponse::kPeak, 1000.0f, -2.0f);
    EXPECT_NEAR(responseDb(cut, 1000.0), -12.0, 0.05);
    // The cut uses the boost's polynomials exchanged, so its decibels are the boost's negated at
    // every frequency. That is why the tolerance can be 1e-9 here, while the level at the centre
    // is only checked to 0.05.
    for (double hz : {100.0, 700.0, 1400.0, 5000.0})
        EXPECT_NEAR(responseDb(cut, hz), -responseDb(boost, hz), 1e-9) << hz;
}

// Each pair of gains sits just either side of a limit: 0.8 dB for the peak, 0.3 dB for the
// shelves, with both signs represented.
TEST(FilterResponse, DeadZonesAreFlat)
{
    struct Case {
        int32_t type;
        float gainSteps; // x 6 dB
        bool flat;
    } cases[] = {
        {FilterResponse::kPeak, 0.79f / 6, true},       {FilterResponse::kPeak, -0.79f / 6, true},
        {FilterResponse::kPeak, 0.81f / 6, false},      {FilterResponse::kHighShelf, 0.29f / 6, true},
        {FilterResponse::kHighShelf, 0.31f / 6, false}, {FilterResponse::kLowShelf, -0.29f / 6, true},
        {FilterResponse::kLowShelf, -0.31f / 6, false},
    };
    for (const Case& c : cases) {
        const FilterResponse filter = band(c.type, 1000.0f, c.gainSteps);
        std::vector<Complex> out(64);
        double minimum = 0, maximum = 0;
        // Covers 0 to 0.45 of the sample rate, 19845 Hz, which includes the 1000 Hz band.
        filter.computeCurve(out.data(), 0.0, 0.45, 64, minimum, maximum);
        if (c.flat) {
            // A flat band divides 1 by -1 at every point, so the magnitude is exactly 1 and no
            // tolerance for the design is needed.
            EXPECT_DOUBLE_EQ(minimum, 1.0) << c.type << " " << c.gainSteps;
            EXPECT_DOUBLE_EQ(maximum, 1.0) << c.type << " " << c.gainSteps;
        } else {
            // Just outside the zone the band is weak but real, so the test asks only for a visible
            // spread between the extremes.
            EXPECT_GT(maximum - minimum, 1e-3) << c.type << " " << c.gainSteps;
        }
    }
}

// Checks each shelf well inside its raised side and well outside it. The 1 dB tolerance leaves
// room for the slope, which is not finished at these distances by definition of the design.
TEST(FilterResponse, Shelves)
{
    const FilterResponse high = band(FilterResponse::kHighShelf, 1000.0f, 2.0f);
    EXPECT_NEAR(responseDb(high, 15000.0), 12.0, 1.0);
    EXPECT_NEAR(responseDb(high, 100.0), 0.0, 1.0);
    const FilterResponse low = band(FilterResponse::kLowShelf, 1000.0f, 2.0f);
    EXPECT_NEAR(responseDb(low, 20.0), 12.0, 1.0);
    EXPECT_NEAR(responseDb(low, 15000.0), 0.0, 1.0);
    // A high shelf below 50 Hz is designed at 50 Hz.
    const FilterResponse lowest = band(FilterResponse::kHighShelf, 10.0f, 2.0f);
    const FilterResponse fifty = band(FilterResponse::kHighShelf, 50.0f, 2.0f);
    // Exact equality holds because both designs run with the same f of 50. The getter below still
    // returns the 10 Hz asked for, since the limit touches only the design.
    EXPECT_EQ(lowest.numerator(), fifty.numerator());
    EXPECT_EQ(lowest.getFrequency(), 10.0f);
}

// Designing at the asked frequency must give the same coefficients as designing at the limit. Both
// bands have the same gain and sample rate, hence the same width, so they can be compared exactly.
// 22000 is 44100 / 2 - 50.
TEST(FilterResponse, PassFrequencyLimits)
{
    struct Case {
        int32_t type;
        float asked, designed;
    } cases[] = {
        {FilterResponse::kHighPass, 20.0f, 50.0f},       {FilterResponse::kHighPass, 49.0f, 50.0f},
        {FilterResponse::kLowPass, 15000.0f, 12000.0f},  {FilterResponse::kLowPass, 12001.0f, 12000.0f},
        {FilterResponse::kLowPass, 10.0f, 50.0f},        {FilterResponse::kHighPass, 30000.0f, 22000.0f},
    };
    for (const Case& c : cases) {
        const FilterResponse asked = band(c.type, c.asked, 0.0f);
        const FilterResponse designed = band(c.type, c.designed, 0.0f);
        EXPECT_EQ(asked.numerator(), designed.numerator()) << c.asked;
        EXPECT_EQ(asked.denominator(), designed.denominator()) << c.asked;
        EXPECT_EQ(asked.getFrequency(), c.asked);
    }
    // At 12000 Hz the low pass is not limited: 12000 and 11999 differ.
    EXPECT_NE(band(FilterResponse::kLowPass, 11999.0f, 0.0f).numerator(),
              band(FilterResponse::kLowPass, 12000.0f, 0.0f).numerator());
    // A low sample rate limits to its Nyquist frequency less 50 Hz.
    FilterResponse slow(2, 2);
    slow.sampleRate = 16000.0;
    // 11000 Hz passes the 12000 Hz ceiling, so only the second limit, 16000 / 2 - 50 = 7950, can
    // act on it.
    slow.configure(FilterResponse::kLowPass, 11000.0f, 0.0f, 0.5f);
    FilterResponse limit(2, 2);
    limit.sampleRate = 16000.0;
    limit.configure(FilterResponse::kLowPass, 7950.0f, 0.0f, 0.5f);
    EXPECT_EQ(slow.numerator(), limit.numerator());
}

TEST(FilterResponse, ZeroDenominator)
{
    FilterResponse filter(2, 2);
    // Coefficients written through the accessors need no configure; computeCurve takes them as
    // they are.
    filter.numerator() = {1.0, 0.0, 0.0};
    filter.denominator() = {0.0, 0.0, 0.0};
    Complex out[3];
    double minimum = 0, maximum = 0;
    filter.computeCurve(out, 0.0, 0.25, 3, minimum, maximum);
    EXPECT_EQ(out[1].re, 3.4028234663852886e38);
    EXPECT_EQ(out[1].im, 3.4028234663852886e38);
    // Both parts hold the overflow value, so the magnitude is the square root of 2 times it, about
    // 4.81e38. That is above every start value and must be taken as the maximum.
    EXPECT_EQ(maximum, out[1].magnitude());
}

TEST(FilterResponse, FewPointsWriteNothing)
{
    const FilterResponse filter = band(FilterResponse::kPeak, 1000.0f, 2.0f);
    // The 7.0 is a marker: it survives only if nothing is written to the buffer.
    Complex out[1] = {Complex(7.0, 7.0)};
    double minimum = 0, maximum = 0;
    filter.computeCurve(out, 0.0, 0.5, 1, minimum, maximum);
    EXPECT_EQ(out[0].re, 7.0);
    filter.computeCurve(out, 0.0, 0.5, 0, minimum, maximum);
    EXPECT_EQ(out[0].re, 7.0);
    // Orders below 2 still hold the three coefficients every design writes.
    FilterResponse small(0, 1);
    // Orders 0 and 1 are both raised to 2 by the constructor; without that, this design would
    // write past the end of the arrays.
    small.configure(FilterResponse::kPeak, 1000.0f, 2.0f, 0.1f);
    EXPECT_EQ(small.numerator().size(), 3u);
    EXPECT_EQ(small.denominator().size(), 3u);
}

TEST(FilterResponse, ResonatorPolesInsideTheCircle)
{
    FilterResponse filter = band(FilterResponse::kResonator, 1000.0f, 0.0f, 0.9f);
    EXPECT_EQ(filter.denominator()[0], 1.0);
    EXPECT_EQ(filter.numerator()[1], 0.0);
    // The last denominator coefficient is the product of the two poles, the squared radius of a
    // conjugate pair. Quality 0.9 gives a width of about 1251 Hz and a value near 0.837.
    const double r2 = filter.denominator()[2];
    EXPECT_GT(r2, 0.0);
    EXPECT_LT(r2, 1.0);
    // It resonates: the response at its frequency stands above that far from it.
    EXPECT_GT(responseDb(filter, 1000.0), responseDb(filter, 15000.0));
}

TEST(FilterResponse, UnknownTypeKeepsTheCoefficients)
{
    FilterResponse filter = band(FilterResponse::kPeak, 1000.0f, 2.0f);
    const std::vector<double> before = filter.numerator();
    // The new values are stored before the type is looked at, so the getters answer 9 and 500
    // while the peak's coefficients stay.
    filter.configure(9, 500.0f, 1.0f, 0.5f);
    EXPECT_EQ(filter.numerator(), before);
    EXPECT_EQ(filter.getType(), 9);
    EXPECT_EQ(filter.getFrequency(), 500.0f);
}

}} // namespace
} // namespace lumetra
