// The draw tool's curve shapes: their values over the ranges, the period and phase
// operations, the pulse width's limits and the parabola's bend.

#include "editors/midieditors/curves/MWaveInterpolator.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(WaveInterpolators, ShapesSpanTheYRangeOverOnePeriod)
{
    MSineInterpolator sine;
    MTriangleInterpolator triangle;
    MSquareInterpolator square;
    // The casts give the list one element type; three different pointer types would not deduce.
    for (MWaveInterpolator* wave : {static_cast<MWaveInterpolator*>(&sine), static_cast<MWaveInterpolator*>(&triangle),
                                    static_cast<MWaveInterpolator*>(&square)}) {
        wave->setRanges(0.0, 4.0, 10.0, 30.0);
        wave->setPeriod(4.0);
    }
    struct Case { MWaveInterpolator* wave; double x, y; };
    // With y from 10 to 30 the sine swings by 10 around 20, so a quarter of the period, x = 1,
    // gives 30. The square falls at exactly half the period: 1.999 is still high and 2.0 is low.
    // At x = -1 it wraps to 3, in the low half.
    const Case cases[] = {
        {&sine, 0.0, 20.0},     {&sine, 1.0, 30.0},     {&sine, 3.0, 10.0},    {&sine, 4.0, 20.0},
        {&triangle, 0.0, 10.0}, {&triangle, 2.0, 30.0}, {&triangle, 3.0, 20.0}, {&triangle, 1.0, 20.0},
        {&square, 0.0, 30.0},   {&square, 1.999, 30.0}, {&square, 2.0, 10.0},  {&square, -1.0, 10.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.wave->getValue(c.x), c.y, 1e-9) << c.wave->getClassName() << " at " << c.x;
}

TEST(WaveInterpolators, PeriodPhaseAndPulseWidthOperations)
{
    MSineInterpolator wave;
    EXPECT_EQ(wave.getPeriod(), 1.0);
    EXPECT_EQ(wave.getPhase(), 0.0);
    EXPECT_EQ(wave.getPulseWidth(), 0.5);
    wave.shiftPhase(0.25);
    wave.setPeriod(2.0); // the phase follows in proportion
    EXPECT_EQ(wave.getPhase(), 0.5);
    // Zero, negative, NaN and infinite periods are refused, and the earlier 2.0 stays.
    for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        wave.setPeriod(bad);
        EXPECT_EQ(wave.getPeriod(), 2.0) << bad;
    }
    // Scaling multiplies period and phase alike: 2 becomes 6 and 0.5 becomes 1.5.
    wave.scale(3.0);
    EXPECT_EQ(wave.getPeriod(), 6.0);
    EXPECT_EQ(wave.getPhase(), 1.5);
    // Widths outside 0 to 1 are clamped to the nearer limit, not refused as a bad period is.
    for (auto [given, kept] : {std::pair{-0.5, 0.0}, std::pair{0.0, 0.0}, std::pair{0.3, 0.3}, std::pair{1.0, 1.0},
                               std::pair{1.5, 1.0}}) {
        wave.setPulseWidth(given);
        EXPECT_EQ(wave.getPulseWidth(), kept) << given;
    }
    // A pulse width of 0 or 1 leaves the triangle a ramp, never a division by zero.
    MTriangleInterpolator ramp;
    ramp.setRanges(0.0, 1.0, 0.0, 1.0);
    ramp.setPulseWidth(0.0);
    EXPECT_TRUE(std::isfinite(ramp.getValue(0.0)));
    // At width 1 the rise fills the whole period, so over unit ranges the value equals x.
    ramp.setPulseWidth(1.0);
    EXPECT_NEAR(ramp.getValue(0.5), 0.5, 1e-12);
}

TEST(ParabolaInterpolator, TheBendTakesTheReciprocalExponentOnTheNextChange)
{
    MParabolaInterpolator curve;
    curve.setRanges(0.0, 2.0, 0.0, 8.0);
    EXPECT_EQ(curve.getExponent(), 2.0);
    EXPECT_EQ(curve.getValue(1.0), 2.0); // 8 x 0.5^2
    // The exponent 2 becomes 1/2, which lifts the midpoint from 2 to about 5.66.
    curve.setBendFlag(true);
    EXPECT_EQ(curve.getExponent(), 0.5);
    EXPECT_NEAR(curve.getValue(1.0), 8.0 * std::sqrt(0.5), 1e-12);
    // A second inversion here would bring the exponent back to 2.
    curve.pointsChanged(); // once only
    EXPECT_EQ(curve.getExponent(), 0.5);
    curve.setBendFlag(false);
    EXPECT_EQ(curve.getExponent(), 2.0);
    // Zero and negative exponents are ignored, so the 2 from before remains.
    curve.setExponent(0.0);
    curve.setExponent(-2.0);
    EXPECT_EQ(curve.getExponent(), 2.0);
    curve.setExponent(3.0);
    EXPECT_EQ(curve.getExponent(), 3.0);
    EXPECT_EQ(curve.getValue(-1.0), 0.0); // outside the range: held at its ends
    EXPECT_EQ(curve.getValue(5.0), 8.0);
}

TEST(WaveInterpolators, AreMadeByNameAndCloneTheirParameters)
{
    for (const char* name : {"MSineInterpolator", "MTriangleInterpolator", "MSquareInterpolator", "MParabolaInterpolator"}) {
        // The caller owns the new object's reference and has to release it.
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_TRUE(made->isA("MInterpolator"));
        made->release();
    }
    MSquareInterpolator square;
    // Both numbers differ from the defaults, 1.0 and 0.5, so a clone that was merely
    // default-constructed would fail.
    square.setPeriod(3.0);
    square.setPulseWidth(0.25);
    auto* copy = static_cast<MSquareInterpolator*>(square.clone());
    EXPECT_EQ(copy->getPeriod(), 3.0);
    EXPECT_EQ(copy->getPulseWidth(), 0.25);
    copy->release();
}

}} // namespace
} // namespace lumetra
