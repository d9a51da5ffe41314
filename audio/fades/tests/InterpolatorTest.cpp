/*
 * Pins down what the curve kinds return and how their points and ranges may be edited. Evaluation
 * depends on state kept between calls, a hint naming the last segment, and on values derived from
 * the points, such as the spline's segments and the power exponent. Editing a point does not
 * refresh those values; pointsChanged does, and it also tells the dependents. Several tests
 * therefore edit first, call pointsChanged and then look at the values or at the recorded hints.
 * Edits report refusal through -1 or false and must leave the curve as it was.
 */
#include <gtest/gtest.h>

#include "audio/fades/MEqualPowerInterpolator.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/fades/tests/CurveTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Curve;
using test::makeCurve;
using test::UpdateCounter;

// One row: a curve, x positions evaluated first (to place the hint), then the value at x.
struct ValueCase {
    const char* name;
    // A factory rather than a finished curve, so that each row starts with a hint no other row has
    // moved.
    std::function<Curve()> make;
    // The order counts, since the last of these evaluations decides where the hint stands.
    std::vector<double> before;
    double x;
    double expected;
};

TEST(Interpolator, ValuesAtTheEdgesOfEveryKind)
{
    // The frame is 0 to 100 and the middle y is raised to about 70.71, which gives exponent 0.5.
    // Rising at 25 is 100 * 0.25^0.5 = 50; falling uses the distance from the right edge, 100 *
    // 0.75^0.5 = 86.60.
    auto equalPower = [](std::vector<MPoint> points) {
        return [points] { return makeCurve<MEqualPowerInterpolator>(points, 0, 100, 0, 100); };
    };
    // The spline through (0,0), (0.5,1), (1,0) starts as 3x - 4x^3, which gives -1 at -0.5; the
    // framed kind clamps that to 0. A power curve takes its exponent from the middle point: 0.5^e
    // = 0.25 gives 2, and 0.25^2 = 0.0625. With the middle at x = 1 in a frame of 0 to 1, the
    // logarithm to divide by is 0, hence the infinite exponent. A middle point at (0.25, 0.5)
    // gives exponent 0.5, and a root of the negative t must yield 0 rather than NaN.
    const std::vector<ValueCase> cases = {
        {"linear extends the last segment", [] { return makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}}); }, {}, 2.0, 2.0},
        {"linear extends the first segment", [] { return makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}}); }, {}, -1.0, -1.0},
        {"linear after the hint stood on the last point", [] { return makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}, {2, 4}}); }, {5.0}, 1.5, 2.5},
        {"linear with one point", [] { return makeCurve<MLinearInterpolator>({{3, 7}}); }, {}, -10.0, 7.0},
        {"linear without points", [] { return makeCurve<MLinearInterpolator>({}); }, {}, 0.5, 0.0},
        {"step right of the last point", [] { return makeCurve<MStepInterpolator>({{0, 0}, {1, 1}}); }, {}, 2.0, 1.0},
        {"step left of the first point", [] { return makeCurve<MStepInterpolator>({{0, 0}, {1, 1}}); }, {}, -1.0, 0.0},
        {"step at an inner x with the hint on it", [] { return makeCurve<MStepInterpolator>({{0, 0}, {1, 5}, {2, 9}}); }, {1.5}, 1.0, 5.0},
        {"step at an inner x reached from the left", [] { return makeCurve<MStepInterpolator>({{0, 0}, {1, 5}, {2, 9}}); }, {0.5}, 1.0, 0.0},
        {"step without points", [] { return makeCurve<MStepInterpolator>({}); }, {}, 1.0, 0.0},
        {"spline with one point is the identity", [] { return makeCurve<MSpline>({{1, 7}}); }, {}, 3.5, 3.5},
        {"spline without points is the identity", [] { return makeCurve<MSpline>({}); }, {}, -2.25, -2.25},
        {"spline with two points is their line", [] { return makeCurve<MSpline>({{0, 1}, {2, 5}}); }, {}, 3.0, 7.0},
        {"spline through its middle point", [] { return makeCurve<MSpline>({{0, 0}, {0.5, 1}, {1, 0}}); }, {}, 0.5, 1.0},
        {"spline extends its first cubic", [] { return makeCurve<MSpline>({{0, 0}, {0.5, 1}, {1, 0}}); }, {}, -0.5, -1.0},
        {"spline extends its last cubic", [] { return makeCurve<MSpline>({{0, 0}, {0.5, 1}, {1, 0}}); }, {}, 1.5, -1.0},
        {"framed spline clamps to yMin", [] { return makeCurve<MFramedSpline>({{0, 0}, {0.5, 1}, {1, 0}}); }, {}, -0.5, 0.0},
        {"framed spline clamps the identity too", [] { return makeCurve<MFramedSpline>({{0.5, 0.5}}); }, {}, 3.0, 1.0},
        {"power with exponent 2", [] { return makeCurve<MPowerInterpolator>({{0, 0}, {0.5, 0.25}, {1, 1}}); }, {}, 0.25, 0.0625},
        {"falling power starts at the top", [] { return makeCurve<MPowerInterpolator>({{0, 1}, {0.5, 0.25}, {1, 0}}); }, {}, 0.0, 1.0},
        {"power with an infinite exponent is the frame's line", [] { return makeCurve<MPowerInterpolator>({{0, 0}, {1, 0.5}, {2, 1}}); }, {}, 0.25, 0.25},
        {"that line stays inside the y range", [] { return makeCurve<MPowerInterpolator>({{0, 0}, {1, 0.5}, {2, 1}}); }, {}, 2.0, 1.0},
        {"power with a middle point on yMin is the frame's line", [] { return makeCurve<MPowerInterpolator>({{0, 0}, {0.5, 0}, {1, 1}}); }, {}, 0.75, 0.75},
        {"power with a zero-height frame gives yMin", [] { return makeCurve<MPowerInterpolator>({{0, 0}, {0.5, 0}, {1, 0}}, 0, 1, 0, 0); }, {}, 0.3, 0.0},
        {"power of a negative t with a root exponent", [] { return makeCurve<MPowerInterpolator>({{0, 0}, {0.25, 0.5}, {1, 1}}); }, {}, -1.0, 0.0},
        {"equal power rising", equalPower({{0, 0}, {50, 50}, {100, 100}}), {}, 25.0, 50.0},
        {"equal power falling", equalPower({{0, 100}, {50, 50}, {100, 0}}), {}, 25.0, 86.60254037844388},
        {"equal power falling in the middle", equalPower({{0, 100}, {50, 50}, {100, 0}}), {}, 50.0, 70.71067811865476},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Curve curve = c.make();
        // The results are dropped; the calls are made to move the hint. After 1.5 a step curve
        // asked at exactly 1 returns 5, but after 0.5 it returns 0, because the search stays in
        // the segment that ends there.
        for (double x : c.before)
            curve->getValueAt(x);
        const double value = curve->getValueAt(c.x);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_NEAR(value, c.expected, 1e-12);
    }
}

// The value set is neither a point's y nor on the line through the points, so a result taken from
// them would be noticed. The clone must carry the value as well as the points.
TEST(Interpolator, ConstantIgnoresThePointsAndClonesItsValue)
{
    auto curve = makeCurve<MConstantInterpolator>({{0, 0}, {1, 1}});
    static_cast<MConstantInterpolator*>(curve.get())->setValue(0.75);
    EXPECT_EQ(curve->getValueAt(-3.0), 0.75);
    Curve copy(static_cast<MInterpolator*>(curve->clone()));
    EXPECT_EQ(copy->getValueAt(10.0), 0.75);
}

// Points (0, 0), (1, 1), (2, 2), (3, 3): the search from a hint, as (x, hint before) ->
// hint after.
TEST(Interpolator, FindSegmentClampsTheHintAndNamesThePointAtOrLeftOfX)
{
    // With x equal to the index, the expected hint can be read directly as a position.
    auto curve = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    struct Case {
        double x;
        int32_t hint;
        int32_t expected;
    };
    // Moving right, the search stops as soon as the next point is not left of x: for 2.0 from hint
    // 0 it goes to 1 and stays. Moving left, it stops at the first point not right of x: for 2.0
    // from hint 3 it goes to 2. A point's own x therefore has two valid answers, depending on
    // where the search began.
    const Case cases[] = {
        {1.5, 9, 1},    // a hint beyond the end starts at the last point
        {1.5, -4, 1},   // a negative one at the first
        {2.0, 2, 2},    // x on the hint's point
        {2.0, 0, 1},    // x on a point reached from the left stays in the segment ending there
        {2.0, 3, 2},    // reached from the right it lands on the point
        {-1.0, 2, 0},   // left of the first point
        {0.0, 3, 0},
        {3.5, 0, 3},    // right of the last point
        {3.0, 0, 2},
        {0.5, 3, 0},
    };
    for (const Case& c : cases) {
        // The search writes its result into the hint, so it works on a copy and the row keeps the
        // starting value for the message.
        int32_t hint = c.hint;
        EXPECT_TRUE(curve->findSegment(c.x, hint));
        EXPECT_EQ(hint, c.expected) << "x " << c.x << " from hint " << c.hint;
    }

    // With no points there is no index to name, so the search fails and leaves the caller's hint
    // alone. With one point the answer is index 0, however far away x lies.
    auto empty = makeCurve<MLinearInterpolator>({});
    int32_t hint = 7;
    EXPECT_FALSE(empty->findSegment(1.0, hint));
    EXPECT_EQ(hint, 7);
    auto single = makeCurve<MLinearInterpolator>({{5, 5}});
    hint = 7;
    EXPECT_TRUE(single->findSegment(-100.0, hint));
    EXPECT_EQ(hint, 0);
}

// The result is the index at which the point landed, or -1 when its x is taken, even if y differs.
TEST(Interpolator, AddPointKeepsXStrictlyAscendingAndRefusesATakenX)
{
    auto curve = makeCurve<MLinearInterpolator>({{1, 1}, {3, 3}});
    EXPECT_EQ(curve->addPoint(MPoint(1, 9)), -1);
    EXPECT_EQ(curve->addPoint(MPoint(3, 9)), -1);
    EXPECT_EQ(test::pointsOf(*curve), "(1,1)(3,3)");
    EXPECT_EQ(curve->addPoint(MPoint(0.5, 0)), 0);
    // The list is 0.5, 1, 3 at this time, so 2 goes between 1 and 3 at index 2.
    EXPECT_EQ(curve->addPoint(MPoint(2, 2)), 2);
    EXPECT_EQ(curve->addPoint(MPoint(4, 4)), 4);
    EXPECT_EQ(test::pointsOf(*curve), "(0.5,0)(1,1)(2,2)(3,3)(4,4)");
    auto empty = makeCurve<MLinearInterpolator>({});
    EXPECT_EQ(empty->addPoint(MPoint(7, 7)), 0);

    // Adding makes a copy.
    MPoint mine(10, 10);
    curve->addPoint(mine);
    // The list has six points by now and x = 10 sorts last, at index 5. Since the curve holds its
    // own object, later changes to the local point do not reach it.
    EXPECT_NE(curve->getPoint(5), &mine);
    EXPECT_EQ(curve->getPoint(-1), nullptr);
    EXPECT_EQ(curve->getPoint(6), nullptr);
}

TEST(Interpolator, MovesAndReplacementsPutTheOldPointBackWhenRefused)
{
    auto curve = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(curve->movePoint(3, MPoint(5, 5)), -1);
    EXPECT_EQ(curve->movePoint(-1, MPoint(5, 5)), -1);
    // The third point already has x = 2, so the move is refused and the middle point must return
    // to (1,1), not vanish from the list.
    EXPECT_EQ(curve->movePoint(1, MPoint(2, 7)), -1);
    EXPECT_EQ(test::pointsOf(*curve), "(0,0)(1,1)(2,2)");
    EXPECT_EQ(curve->movePoint(1, MPoint(1, 7)), 1); // straight up: its own x is free then
    // The result is the index after the move: the points at 1 and 2 each slip one place forward,
    // which leaves 2 for the moved point.
    EXPECT_EQ(curve->movePoint(0, MPoint(3, 3)), 2); // past both neighbours
    EXPECT_EQ(test::pointsOf(*curve), "(1,7)(2,2)(3,3)");

    EXPECT_EQ(curve->movePointAtX(1.5, MPoint(9, 9)), -1); // ends at the greater x 2
    // The point is found by its exact x. It stays between 1 and 3 when moved to 2.5, so its index
    // remains 1.
    EXPECT_EQ(curve->movePointAtX(2, MPoint(2.5, 0)), 1);
    EXPECT_EQ(curve->replacePoint(MPoint(3, 4), MPoint(4, 4)), -1); // y differs
    // Here both coordinates match, so the point at the end is replaced by one that sorts to the
    // front.
    EXPECT_EQ(curve->replacePoint(MPoint(3, 3), MPoint(0, 4)), 0);
    EXPECT_EQ(test::pointsOf(*curve), "(0,4)(1,7)(2.5,0)");

    // The argument's x selects the point and its y is the new value; an x that no point has
    // changes nothing.
    EXPECT_TRUE(curve->setPointY(MPoint(1, -1)));
    EXPECT_FALSE(curve->setPointY(MPoint(1.5, -1)));
    EXPECT_EQ(test::pointsOf(*curve), "(0,4)(1,-1)(2.5,0)");

    // The source is another kind with wider ranges, which shows that copying points needs no
    // common kind and carries over neither range.
    auto other = makeCurve<MStepInterpolator>({{5, 5}, {6, 6}}, 0, 10, 0, 10);
    curve->copyPoints(*other);
    EXPECT_EQ(test::pointsOf(*curve), "(5,5)(6,6)");
    EXPECT_EQ(curve->getXMax(), 1.0); // the ranges are not copied
}

TEST(Interpolator, RangeChangesRescaleAndRefuseZeroWidths)
{
    auto curve = makeCurve<MLinearInterpolator>({{0, 0}, {0.5, 0.25}, {1, 1}});
    // False means that nothing changed, so an unchanged range and a refused one look the same to
    // the caller.
    EXPECT_FALSE(curve->setXRange(0, 1)); // the same range
    // Points keep their relative place in the frame: doubling the width moves x = 0.5 to 1.
    EXPECT_TRUE(curve->setXRange(0, 2));
    EXPECT_EQ(test::pointsOf(*curve), "(0,0)(1,0.25)(2,1)");
    // A y of 0.25 in a height of 1 becomes 10 + 0.25 * 4 = 11.
    EXPECT_TRUE(curve->setYRange(10, 14));
    EXPECT_EQ(test::pointsOf(*curve), "(0,10)(1,11)(2,14)");

    // New width 0 is refused; the smallest width either side of it is taken.
    EXPECT_FALSE(curve->setXRange(3, 3));
    EXPECT_EQ(curve->getXMin(), 0.0);
    EXPECT_EQ(curve->getXMax(), 2.0);
    const double tiny = std::numeric_limits<double>::denorm_min();
    auto narrow = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}});
    // A width is refused for being exactly 0, not for being small, so even the smallest positive
    // double is accepted.
    EXPECT_TRUE(narrow->setXRange(0, tiny));
    EXPECT_EQ(narrow->getPoint(1)->x, tiny);
    auto mirrored = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}});
    // A negative width is allowed too. It maps 1 to -1, which leaves the points running right to
    // left.
    EXPECT_TRUE(mirrored->setXRange(0, -1));
    EXPECT_EQ(mirrored->getPoint(1)->x, -1.0);

    // An old width of 0 cannot be rescaled from, and the empty range stays.
    auto flat = makeCurve<MLinearInterpolator>({{2, 0}, {2.5, 1}}, 2, 2, 0, 1);
    // Rescaling divides by the old width, and (2.5 - 2) / 0 would destroy the points, so both they
    // and the range stay.
    EXPECT_FALSE(flat->setXRange(0, 10));
    EXPECT_EQ(flat->getXMin(), 2.0);
    EXPECT_EQ(flat->getXMax(), 2.0);
    EXPECT_EQ(test::pointsOf(*flat), "(2,0)(2.5,1)");
    EXPECT_TRUE(flat->setYRange(0, 2)); // the other axis is independent
    // The x range is empty but unchanged, so it does not stand in the way of the new y range. The
    // same call repeated changes neither axis and returns false.
    EXPECT_TRUE(flat->setRanges(2, 2, 0, 4));
    EXPECT_FALSE(flat->setRanges(2, 2, 0, 4));

    auto sized = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}}, 1, 2, 1, 2);
    // The size is measured from the minimum, which stays: 1 + 4 = 5 for x. The y size was 1
    // already, so a change on one axis is enough for true.
    EXPECT_TRUE(sized->setSize(4, 1));
    EXPECT_EQ(sized->getXMax(), 5.0);
    EXPECT_EQ(sized->getYMax(), 2.0);
    EXPECT_TRUE(sized->copyRanges(*curve));
    EXPECT_EQ(sized->getXMin(), 0.0);
    EXPECT_EQ(sized->getYMax(), 14.0);

    // Shifting moves the points but not the frame, unlike a range change, which moves both.
    EXPECT_TRUE(curve->shiftX(1));
    EXPECT_TRUE(curve->shiftY(-10));
    EXPECT_EQ(test::pointsOf(*curve), "(1,0)(2,1)(3,4)");
    EXPECT_EQ(curve->getXMin(), 0.0);
}

TEST(Interpolator, FitRisingInvertAndReverse)
{
    auto empty = makeCurve<MLinearInterpolator>({});
    // With no points to narrow them, the limits stay at the values a search for minimum and
    // maximum starts from, so the range comes out reversed.
    empty->fitRangesToPoints();
    EXPECT_EQ(empty->getXMin(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty->getXMax(), -std::numeric_limits<double>::max());
    EXPECT_EQ(empty->getYMin(), std::numeric_limits<double>::max());
    EXPECT_EQ(empty->getYMax(), -std::numeric_limits<double>::max());

    // The lowest y is in the middle and the highest at the left, so the y limits cannot be read
    // off the end points as the x limits can.
    auto curve = makeCurve<MLinearInterpolator>({{-1, 5}, {2, -3}, {4, 1}});
    curve->fitRangesToPoints();
    EXPECT_EQ(curve->getXMin(), -1.0);
    EXPECT_EQ(curve->getXMax(), 4.0);
    EXPECT_EQ(curve->getYMin(), -3.0);
    EXPECT_EQ(curve->getYMax(), 5.0);

    EXPECT_FALSE(curve->isRising());
    // The last y is compared with the first and the middle is ignored: a rise of 1e-300 counts
    // although the curve drops from 0.5. Equal ends or a single point are not rising.
    EXPECT_TRUE(makeCurve<MLinearInterpolator>({{0, 0}, {1, 0.5}, {2, 1e-300}})->isRising());
    EXPECT_FALSE(makeCurve<MLinearInterpolator>({{0, 1}, {1, 1}})->isRising());
    EXPECT_FALSE(makeCurve<MLinearInterpolator>({{0, 0}})->isRising());

    auto unit = makeCurve<MLinearInterpolator>({{0, 0}, {0.25, 0.5}, {1, 0.75}});
    // The pointers are taken before the changes to show below that mirroring reuses the points
    // instead of making new ones.
    const MPoint* first = unit->getPoint(0);
    const MPoint* last = unit->getPoint(2);
    // Each y becomes yMin + yMax - y, so 0.75 turns into 0.25. The x values are untouched and the
    // order holds.
    unit->invertY();
    EXPECT_EQ(test::pointsOf(*unit), "(0,1)(0.25,0.5)(1,0.25)");
    EXPECT_TRUE(unit->isAscending());
    // Each x becomes xMin + xMax - x, so 0.25 turns into 0.75. That reverses the order, and the
    // list has to be turned round with it to stay ascending.
    unit->mirror();
    EXPECT_EQ(test::pointsOf(*unit), "(0,0.25)(0.75,0.5)(1,1)");
    EXPECT_EQ(unit->getPoint(0), last); // the same objects, reordered
    EXPECT_EQ(unit->getPoint(2), first);

    auto lone = makeCurve<MLinearInterpolator>({{0.25, 0.25}});
    // A lone point is left alone by both calls; either one would otherwise have moved a coordinate
    // to 0.75.
    lone->invertY();
    lone->mirror();
    EXPECT_EQ(test::pointsOf(*lone), "(0.25,0.25)");
    EXPECT_FALSE(lone->isAscending());

    // Points moved in place to run right to left: the mirror runs left to right again.
    auto backwards = makeCurve<MLinearInterpolator>({{0, 0}, {0.5, 0.25}, {1, 1}});
    // Writing through getPoint goes past the order check that addPoint makes. The mirrored x
    // values are then 0, 0.5, 1 in list order, so turning the list round regardless would put them
    // out of order.
    backwards->getPoint(0)->x = 1.0;
    backwards->getPoint(2)->x = 0.0;
    EXPECT_FALSE(backwards->isAscending());
    backwards->mirror();
    EXPECT_TRUE(backwards->isAscending());
    EXPECT_EQ(test::pointsOf(*backwards), "(0,0)(0.5,0.25)(1,1)");
}

TEST(Interpolator, EqualityNeedsTheSameKindAndPointsWithinTheRangeTolerance)
{
    // Tolerance 1e-10 of a width of 1 and a height of 2: an x difference exactly at it
    // differs, half of it does not.
    auto a = makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}}, 0, 1, 0, 2);
    struct Case {
        const char* name;
        Curve other;
        bool equal;
    };
    const std::vector<Case> cases = [] {
        std::vector<Case> c;
        // The ranges differ but the curves are equal: ranges set the tolerance and are not
        // compared themselves.
        c.push_back({"same points", makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}}, 0, 5, 0, 5), true});
        c.push_back({"x within half the tolerance", makeCurve<MLinearInterpolator>({{0.5e-10, 0}, {1, 1}}), true});
        c.push_back({"x at the tolerance", makeCurve<MLinearInterpolator>({{1e-10, 0}, {1, 1}}), false});
        // The other curve has a height of 1, where 1.9e-10 would be too much. It passes because
        // the tolerance comes from the curve being asked, whose height of 2 allows 2e-10.
        c.push_back({"y below its tolerance", makeCurve<MLinearInterpolator>({{0, 1.9e-10}, {1, 1}}), true});
        c.push_back({"y beyond its tolerance", makeCurve<MLinearInterpolator>({{0, 2.1e-10}, {1, 1}}), false});
        c.push_back({"another count", makeCurve<MLinearInterpolator>({{0, 0}, {1, 1}, {2, 2}}), false});
        c.push_back({"another kind", makeCurve<MStepInterpolator>({{0, 0}, {1, 1}}), false});
        c.push_back({"a derived kind", makeCurve<MFramedSpline>({{0, 0}, {1, 1}}), false});
        return c;
    }();
    for (const Case& c : cases)
        EXPECT_EQ(a->isEqual(c.other.get()), c.equal) << c.name;
    // Neither direction of a base and derived pair is equal, because the exact class has to match.
    EXPECT_FALSE(makeCurve<MSpline>({{0, 0}})->isEqual(makeCurve<MFramedSpline>({{0, 0}}).get()));
    // Any object may be passed in; one that is not a curve compares unequal.
    MPoint notACurve;
    EXPECT_FALSE(a->isEqual(&notACurve));
}

TEST(Interpolator, PointsChangedTellsTheDependents)
{
    // Curves with no points are included because they must announce as well. The power curve gets
    // three points, since with two or four it would stay silent.
    for (Curve curve : {makeCurve<MLinearInterpolator>({{0, 0}}), makeCurve<MStepInterpolator>({}),
                        makeCurve<MConstantInterpolator>({}), makeCurve<MSpline>({{0, 0}, {1, 1}, {2, 0}, {3, 3}}),
                        makeCurve<MFramedSpline>({}), makeCurve<MPowerInterpolator>({{0, 0}, {0.5, 0.25}, {1, 1}})}) {
        UpdateCounter counter(curve.get());
        curve->pointsChanged();
        EXPECT_EQ(counter.hints, std::vector<int32_t>{1}) << curve->getClassName();
    }
}

// The kind needs a start, a middle and an end: the ends give the direction and the middle gives
// the exponent.
TEST(Interpolator, PowerExponentComesOnlyFromThreePoints)
{
    auto curve = makeCurve<MPowerInterpolator>({{0, 1}, {0.5, 0.25}, {1, 0}});
    auto* power = static_cast<MPowerInterpolator*>(curve.get());
    EXPECT_TRUE(power->isFalling());
    EXPECT_DOUBLE_EQ(power->getExponent(), 2.0);

    // Two or four points: nothing recomputed, nothing announced.
    for (int32_t count : {2, 4}) {
        auto other = makeCurve<MPowerInterpolator>({});
        auto* p = static_cast<MPowerInterpolator*>(other.get());
        // The y values fall from 1, so the falling flag would turn true if the direction were
        // worked out for these counts.
        for (int32_t i = 0; i < count; ++i)
            p->addPoint(MPoint(i, 1.0 - i));
        UpdateCounter counter(p);
        p->pointsChanged();
        EXPECT_TRUE(counter.hints.empty());
        EXPECT_EQ(p->getExponent(), 0.0);
        EXPECT_FALSE(p->isFalling());
    }

    // A rising list clears the falling flag again.
    power->getPoint(0)->y = 0;
    // The edits change y in place and recompute nothing. After pointsChanged the middle lies on
    // the straight line, 0.5^e = 0.5, which gives exponent 1.
    power->getPoint(2)->y = 1;
    power->getPoint(1)->y = 0.5;
    power->pointsChanged();
    EXPECT_FALSE(power->isFalling());
    EXPECT_DOUBLE_EQ(power->getExponent(), 1.0);
    EXPECT_DOUBLE_EQ(power->getValueAt(0.3), 0.3);

    // The copy is asked without a pointsChanged of its own, so cloning must deliver the derived
    // values along with the points.
    Curve copy(static_cast<MInterpolator*>(power->clone()));
    auto* copied = static_cast<MPowerInterpolator*>(copy.get());
    EXPECT_EQ(copied->getExponent(), power->getExponent());
    EXPECT_EQ(copied->isFalling(), power->isFalling());
}

TEST(EqualPowerInterpolator, HoldsTheMiddlePointAtMinusThreeDecibels)
{
    auto curve = makeCurve<MEqualPowerInterpolator>({{0, 0}, {50, 50}, {100, 100}}, 0, 100, 0, 100);
    auto* equal = static_cast<MEqualPowerInterpolator*>(curve.get());
    EXPECT_EQ(equal->getPoint(1)->x, 50.0);
    // The middle point was given y = 50 but stands at yMin + 0.7071 * 100. Because 0.5^0.5 is that
    // same factor, the exponent for a middle x of 50 is 0.5.
    EXPECT_EQ(equal->getPoint(1)->y, 70.71067811865476);
    EXPECT_DOUBLE_EQ(equal->getExponent(), 0.5);
    EXPECT_EQ(MEqualPowerInterpolator::levelFactor(), 0.7071067811865476);

    // Moving the middle point brings it back to the level whatever y it carried.
    equal->movePoint(1, MPoint(30, 5));
    // The move alone would leave y at 5; this call restores the level and computes an exponent for
    // t = 0.3, about 0.288, so that the curve passes through the point again.
    equal->pointsChanged();
    EXPECT_EQ(equal->getPoint(1)->y, 70.71067811865476);
    EXPECT_NEAR(equal->getValueAt(30), 70.71067811865476, 1e-9);

    Curve copy(static_cast<MInterpolator*>(equal->clone()));
    // The clone must have the derived class, not the power class it inherits from, or its middle
    // point would no longer be held.
    ASSERT_STREQ(copy->getClassName(), "MEqualPowerInterpolator");
    auto* cloned = static_cast<MEqualPowerInterpolator*>(copy.get());
    EXPECT_TRUE(cloned->isEqual(equal));
    EXPECT_EQ(cloned->getExponent(), equal->getExponent());
    EXPECT_EQ(cloned->isFalling(), equal->isFalling());
    EXPECT_EQ(cloned->getYMax(), 100.0);
    EXPECT_TRUE(cloned->isA("MPowerInterpolator"));

    for (int32_t count : {2, 4}) {
        auto other = makeCurve<MEqualPowerInterpolator>({}, 0, 100, 0, 100);
        // The points lie on a diagonal, so index 1 has y = 30. It has to stay there, because with
        // two or four points there is no single middle point to hold.
        for (int32_t i = 0; i < count; ++i)
            other->addPoint(MPoint(i * 30, i * 30));
        UpdateCounter counter(other.get());
        other->pointsChanged();
        EXPECT_TRUE(counter.hints.empty());
        EXPECT_EQ(other->getPoint(1)->y, 30.0);
    }
}

TEST(EqualPowerInterpolator, PlaceMiddlePointUsesTheRowsPositions)
{
    // With the middle y held at this level, a middle x at the same fraction makes the rising curve
    // a straight line.
    const double s = std::sqrt(0.5);
    // Index -> middle x in a frame of 0..100 (NaN: unchanged from 50).
    const double unchanged = std::numeric_limits<double>::quiet_NaN();
    const double rising[] = {6.25, 25, 50, s * 100, 80, 90, 95, unchanged};
    // This is the rising row seen from the other side: entry i is 100 minus rising entry 7 - i, so
    // entry 3 is 100 - 80 = 20.
    const double falling[] = {unchanged, 5, 10, 20, (1 - s) * 100, 50, 75, 93.75};
    for (bool isRising : {true, false}) {
        // The loop goes one index past either end to show that an unknown row is ignored.
        for (int32_t index = -1; index <= 8; ++index) {
            auto curve = isRising ? makeCurve<MEqualPowerInterpolator>({{0, 0}, {50, 50}, {100, 100}}, 0, 100, 0, 100)
                                  : makeCurve<MEqualPowerInterpolator>({{0, 100}, {50, 50}, {100, 0}}, 0, 100, 0, 100);
            UpdateCounter counter(curve.get());
            MEqualPowerInterpolator::placeMiddlePoint(*curve, isRising, index);
            // The index is checked before the table is read, since -1 and 8 lie outside its eight
            // entries.
            const double expected = index < 0 || index > 7 ? unchanged : (isRising ? rising : falling)[index];
            SCOPED_TRACE((isRising ? "rising " : "falling ") + std::to_string(index));
            if (std::isnan(expected)) {
                EXPECT_EQ(curve->getPoint(1)->x, 50.0);
                EXPECT_TRUE(counter.hints.empty());
            } else {
                EXPECT_NEAR(curve->getPoint(1)->x, expected, 1e-12);
                // The y of 50 given above is not kept, and one announcement shows that placing the
                // point includes pointsChanged.
                EXPECT_EQ(curve->getPoint(1)->y, 100 * s);
                EXPECT_EQ(counter.hints, std::vector<int32_t>{1});
            }
        }
    }
    auto straight = makeCurve<MEqualPowerInterpolator>({{0, 0}, {50, 50}, {100, 100}}, 0, 100, 0, 100);
    // Row 3 puts the middle at x = 70.71 with the same y, so the exponent is 1 and 37 maps to 37.
    MEqualPowerInterpolator::placeMiddlePoint(*straight, true, 3);
    EXPECT_NEAR(static_cast<MEqualPowerInterpolator*>(straight.get())->getExponent(), 1.0, 1e-12);
    EXPECT_NEAR(straight->getValueAt(37), 37.0, 1e-9);

    // Any curve with a middle point; one without changes nothing.
    auto lone = makeCurve<MLinearInterpolator>({{0, 0}});
    MEqualPowerInterpolator::placeMiddlePoint(*lone, true, 2);
    EXPECT_EQ(test::pointsOf(*lone), "(0,0)");
    auto linear = makeCurve<MLinearInterpolator>({{0, 0}, {0.3, 0.3}, {1, 1}});
    MEqualPowerInterpolator::placeMiddlePoint(*linear, true, 2);
    // The position is a fraction of the frame, so 50 percent becomes 0.5 in a range of 0 to 1. A
    // linear curve keeps its y of 0.3, because holding the level belongs to the equal power kind.
    EXPECT_EQ(test::pointsOf(*linear), "(0,0)(0.5,0.3)(1,1)");
}

}} // namespace
} // namespace lumetra
