/*
 * Judges the equaliser designs by their coefficients alone, with no samples filtered. Three
 * helpers call the design functions and return a Section, which evaluates its transfer function at
 * a frequency in complex form or in dB. The tests compare those figures with tables, with the
 * opposite design and with band edges worked out from the bandwidth. Each helper also expects the
 * design to return 0, so every use of one checks that too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "effects/overdrive/EqDesign.h"

namespace { namespace LUMETRA_UNIT {

using namespace overdrive;

constexpr double kRate = 44100;
const double kPeriod = 1.0f / 44100.0f;  // the sections keep the period in single precision

// The coefficients of a second-order section. The leading denominator coefficient is 1 and not
// stored, so a[0] and a[1] belong to the delays of one and two samples, while b[0] is the
// undelayed term.
struct Section {
    double a[2], b[3];
    std::complex<double> response(double f) const {
        // This z is the delay of one sample, exp(-j 2 pi f / rate), so its powers multiply the
        // coefficients directly. The a terms are added in the denominator, which means a filter
        // loop has to subtract them.
        const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / kRate);
        return (b[0] + b[1] * z + b[2] * z * z) / (1.0 + a[0] * z + a[1] * z * z);
    }
    double dB(double f) const { return 20 * std::log10(std::abs(response(f))); }
    // The comparison is exact on purpose: a design inside its dead zone has to write these very
    // values, not merely come close to them.
    bool identity() const { return a[0] == 0 && a[1] == 0 && b[0] == 1 && b[1] == 0 && b[2] == 0; }
};

// The helpers take the frequency first, but the design functions take the gain before the
// frequency. Both are doubles, so the compiler would not notice a swap.
Section lowShelf(double f, double g) {
    Section s;
    EXPECT_EQ(EqLowPass(kPeriod, g, f, s.a, s.b), 0);
    return s;
}
Section highShelf(double f, double g) {
    Section s;
    EXPECT_EQ(EqHighPass(kPeriod, g, f, s.a, s.b), 0);
    return s;
}
Section peak(double f, double g, double w) {
    Section s;
    EXPECT_EQ(EqBandPass(kPeriod, g, f, w, s.a, s.b), 0);
    return s;
}

TEST(EqDesign, ShelfFiguresFromTheCoefficients) {
    const Section speaker = highShelf(4000, -15);
    const struct { double f, single, pair; } speakerRows[] = {
        {4000, -2.9, -5.9}, {8000, -7.1, -14.2}, {20000, -14.9, -29.8}, {100, 0.0, 0.0}};
    for (const auto& r : speakerRows) {
        EXPECT_NEAR(speaker.dB(r.f), r.single, 0.06) << r.f;
        // Two equal sections in series multiply their responses, so their dB figures add and the
        // pair has twice the figure of one.
        EXPECT_NEAR(2 * speaker.dB(r.f), r.pair, 0.1) << r.f;
    }
    const Section cut400 = lowShelf(400, -15);
    for (auto [f, dB] : {std::pair{20.0, -15.5}, std::pair{100.0, -11.2}, std::pair{400.0, -3.0}})
        EXPECT_NEAR(cut400.dB(f), dB, 0.06) << f;
    const Section boost600 = lowShelf(600, 6);
    for (auto [f, dB] : {std::pair{50.0, 6.0}, std::pair{600.0, 3.0}})
        EXPECT_NEAR(boost600.dB(f), dB, 0.06) << f;
}

TEST(EqDesign, DeadZonesIncludeTheirLimits) {
    const struct { const char* what; Section s; bool identity; } rows[] = {
        {"shelf 0.3", lowShelf(600, 0.3f), true},
        {"shelf -0.3", highShelf(2500, -0.3f), true},
        {"shelf 0.31", lowShelf(600, 0.31), false},
        {"shelf 0.3 (double)", lowShelf(600, 0.30000001), true},  // within 0.3f
        {"peak 0.5", peak(1200, 0.5, 5.33), true},
        {"peak -0.5", peak(1200, -0.5, 5.33), true},
        {"peak 0.6", peak(1200, 0.6, 5.33), false},
    };
    // A shelf's limit acts as the single-precision 0.3, which is about 0.300000012. The double
    // 0.30000001 therefore still gives the identity, while 0.31 does not.
    for (const auto& r : rows) EXPECT_EQ(r.s.identity(), r.identity) << r.what;
    // Just outside the zone the peak design is still valid (k = 0.95 * 1.0715 > 1).
    const Section justOut = peak(1200, 0.6, 5.33);
    for (double c : {justOut.a[0], justOut.a[1], justOut.b[0], justOut.b[1], justOut.b[2]})
        EXPECT_TRUE(std::isfinite(c));
    EXPECT_GT(justOut.dB(1200), 0.0);
}

TEST(EqDesign, OppositeGainsAreReciprocal) {
    for (double g : {2.0, 6.0, 10.0, 15.0}) {
        const Section ls = lowShelf(600, g), lc = lowShelf(600, -g);
        const Section hs = highShelf(2500, g), hc = highShelf(2500, -g);
        const Section ps = peak(1200, g, 5.33), pc = peak(1200, -g, 5.33);
        for (double f : {30.0, 300.0, 1200.0, 5000.0, 18000.0}) {
            // The product is taken on the complex responses, so a boost followed by its cut has to
            // restore phase as well as level.
            EXPECT_NEAR(std::abs(ls.response(f) * lc.response(f) - 1.0), 0, 1e-9) << g << " " << f;
            EXPECT_NEAR(std::abs(hs.response(f) * hc.response(f) - 1.0), 0, 1e-9) << g << " " << f;
            EXPECT_NEAR(std::abs(ps.response(f) * pc.response(f) - 1.0), 0, 1e-9) << g << " " << f;
        }
    }
}

TEST(EqDesign, ToneStackBandsAtTheirGain) {
    // The peaks reach their gain at the centre; the shelves reach it far from the corner.
    EXPECT_NEAR(peak(1200, 10, 5.33).dB(1200), 10, 0.05);
    EXPECT_NEAR(peak(1069, -8.6, 4.33).dB(1069), -8.6, 0.05);
    EXPECT_NEAR(peak(120, 6, 5.33).dB(10000), 0, 0.05);
    EXPECT_NEAR(lowShelf(600, 12).dB(10), 12, 0.3);
    // The figure is taken just below half the sample rate, as far above the corner as the rate
    // allows, and has a wider tolerance than the low shelf's.
    EXPECT_NEAR(highShelf(2500, 12).dB(21000), 12, 1.0);
    EXPECT_NEAR(highShelf(2500, 12).dB(50), 0, 0.05);
}

TEST(EqDesign, PeakIsAtItsGainAtTheCentreAndAtNineteenTwentiethsOfItAtTheBandEdges) {
    // The band edges are where the boost is k = 0.95 G, 20 log10(0.95) = -0.4455 dB from the
    // gain (a cut mirrors it). The lower edge is f / sqrt(1 + 1/W); the upper one mirrors it
    // about the centre on the prewarped axis, tan(pi f1 T) tan(pi f2 T) = tan(pi f T)^2.
    const struct { double f, g, w, centre, edge; } rows[] = {
        {1000, 6, 1.0, 6.0, 5.5545},      {700, 12, 2.0, 12.0, 11.5545},   {2500, -9, 0.5, -9.0, -8.5545},
        {300, 3, 1.0, 3.0, 2.5545},       {1200, 10, 5.33, 10.0, 9.5545},  {1069, -8.6, 4.33, -8.6, -8.1545},
    };
    const double pi = std::numbers::pi;
    for (const auto& r : rows) {
        const Section s = peak(r.f, r.g, r.w);
        // For the row at 1000 Hz with W = 1 the lower edge is 1000 / sqrt(2) = 707.1 Hz.
        const double lower = r.f / std::sqrt(1 + 1 / r.w);
        const double centre = std::tan(pi * r.f * kPeriod);
        // For the same row the upper edge comes to about 1413 Hz, slightly below the 1414 Hz that
        // mirroring on a plain frequency ratio would give. The gap grows towards half the sample
        // rate, so the tangents cannot be dropped.
        const double upper = std::atan(centre * centre / std::tan(pi * lower * kPeriod)) / (pi * kPeriod);
        EXPECT_NEAR(s.dB(r.f), r.centre, 0.002) << r.f << " " << r.g;
        EXPECT_NEAR(s.dB(lower), r.edge, 0.002) << r.f << " " << r.g;
        EXPECT_NEAR(s.dB(upper), r.edge, 0.002) << r.f << " " << r.g;
    }
}

}}  // namespace
