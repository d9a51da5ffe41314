/*
 * Compares the spline interpolators with a second, slower solution of the same equations, then
 * tries input that is too short, awkward or out of date. DenseSpline finds the second derivatives
 * once in its constructor, and at() evaluates from them. The interpolator under test gets the same
 * points through addPoint and recomputes in pointsChanged, so that call comes after the last point
 * and before the first comparison. The later tests look at small point counts, copies, equal x
 * values and coefficients older than the points.
 */
#include <gtest/gtest.h>

#include "audio/fades/MSpline.h"
#include "audio/fades/tests/CurveTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Curve;

// The natural cubic spline through the points, from the full (n + 1) x (n + 1) system of
// its second derivatives (end rows M_0 = 0 and M_n = 0) solved by Gaussian elimination
// with partial pivoting: an independent reference for the tridiagonal solve.
struct DenseSpline {
    std::vector<double> x, y, m;

    DenseSpline(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys))
    {
        // An empty list would wrap the count below.
        const size_t n = x.empty() ? 0 : x.size() - 1;
        const size_t size = n + 1;
        std::vector<std::vector<double>> a(size, std::vector<double>(size + 1, 0.0));
        a[0][0] = 1.0;
        a[n][n] = 1.0;
        // Each inner row makes the slopes of two neighbouring segments agree at x[i]; its right
        // side sits in the extra last column. The x values must differ, since both widths are
        // divisors. For (0,0), (1,1), (2,0) row 1 reads M_0 + 4 M_1 + M_2 = -12, so M_1 = -3.
        for (size_t i = 1; i < n; ++i) {
            const double hl = x[i] - x[i - 1];
            const double hr = x[i + 1] - x[i];
            a[i][i - 1] = hl;
            a[i][i] = 2.0 * (hl + hr);
            a[i][i + 1] = hr;
            a[i][size] = 6.0 * (y[i + 1] - y[i]) / hr - 6.0 * (y[i] - y[i - 1]) / hl;
        }
        // Each column is cleared above the pivot as well as below it, so the matrix ends up
        // diagonal and one division per row gives the result without back substitution.
        for (size_t col = 0; col < size; ++col) {
            size_t pivot = col;
            for (size_t r = col + 1; r < size; ++r)
                if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                    pivot = r;
            std::swap(a[col], a[pivot]);
            for (size_t r = 0; r < size; ++r) {
                if (r == col || a[r][col] == 0.0)
                    continue;
                const double f = a[r][col] / a[col][col];
                // Columns left of col are already cleared in the pivot row, so the update starts
                // at col; it runs through the extra column to keep the right side in step.
                for (size_t k = col; k <= size; ++k)
                    a[r][k] -= f * a[col][k];
            }
        }
        m.resize(size);
        for (size_t i = 0; i < size; ++i)
            m[i] = a[i][size] / a[i][i];
    }

    // Needs at least two points. A t before the first point uses the first segment and a t past
    // the last uses the last one, so both ends extrapolate their cubic; a t on an inner point
    // takes the segment to its right. For the three points above, segment 1 has a = 0.5, b = -1.5,
    // c = 0, and at(2) = 1 - 1.5 + 0.5 = 0.
    double at(double t) const
    {
        const size_t n = x.size() - 1;
        size_t i = 0;
        while (i + 1 < n && t >= x[i + 1])
            ++i;
        const double h = x[i + 1] - x[i];
        const double d = t - x[i];
        const double a = (m[i + 1] - m[i]) / (6.0 * h);
        const double b = m[i] / 2.0;
        const double c = (y[i + 1] - y[i]) / h - h * (2.0 * m[i] + m[i + 1]) / 6.0;
        return y[i] + d * (c + d * (b + d * a));
    }
};

TEST(Spline, MatchesADenseSolveOnRandomAscendingPoints)
{
    std::mt19937 random(20261217);
    // The lower bound above zero keeps the x values strictly ascending, so no segment width in the
    // reference is zero.
    std::uniform_real_distribution<double> step(0.05, 3.0);
    std::uniform_real_distribution<double> level(-10.0, 10.0);
    for (int32_t count : {3, 4, 5, 9, 40, 200}) {
        std::vector<double> xs, ys;
        double x = level(random);
        for (int32_t i = 0; i < count; ++i) {
            xs.push_back(x);
            ys.push_back(level(random));
            x += step(random);
        }
        const DenseSpline reference(xs, ys);
        for (bool framed : {false, true}) {
            // The cast gives both arms of the conditional one pointer type; two different derived
            // pointers would not compile.
            Curve curve = test::hold(framed ? static_cast<MInterpolator*>(new MFramedSpline) : new MSpline);
            curve->setRanges(0, 1, -1e6, 1e6); // before the points: nothing to rescale
            for (size_t i = 0; i < xs.size(); ++i)
                curve->addPoint(MPoint(xs[i], ys[i]));
            curve->pointsChanged();
            // Through every point, at random places inside, and beyond both ends, in an
            // order that moves the hint both ways.
            std::vector<double> probes(xs.begin(), xs.end());
            std::uniform_real_distribution<double> anywhere(xs.front() - 2.0, xs.back() + 2.0);
            for (int32_t i = 0; i < 3 * count; ++i)
                probes.push_back(anywhere(random));
            for (double t : probes) {
                const double expected = reference.at(t);
                // The tolerance is relative for values above 1 and absolute below: 500 allows
                // 5e-7, 0.01 allows 1e-9.
                EXPECT_NEAR(curve->getValueAt(t), expected, 1e-9 * std::max(1.0, std::fabs(expected)))
                    << count << " points at " << t;
            }
        }
    }
}

TEST(Spline, CoefficientsExistFromThreePointsOnAndCopyWithTheCurve)
{
    MSpline spline;
    double a, b, c, d;
    spline.addPoint(MPoint(0, 0));
    spline.addPoint(MPoint(1, 1));
    spline.pointsChanged();
    EXPECT_EQ(spline.getSegmentCount(), 1);
    EXPECT_FALSE(spline.getCoefficients(0, a, b, c, d));

    spline.addPoint(MPoint(2, 0));
    spline.pointsChanged();
    EXPECT_EQ(spline.getSegmentCount(), 2);
    ASSERT_TRUE(spline.getCoefficients(1, a, b, c, d));
    // d is the value at the segment's left point, here the y of (1, 1).
    EXPECT_EQ(d, 1.0);
    EXPECT_FALSE(spline.getCoefficients(2, a, b, c, d));
    EXPECT_FALSE(spline.getCoefficients(-1, a, b, c, d));

    MSpline copy(spline);
    double a2, b2, c2, d2;
    ASSERT_TRUE(copy.getCoefficients(1, a2, b2, c2, d2));
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    EXPECT_DOUBLE_EQ(copy.getValueAt(1.5), spline.getValueAt(1.5));

    spline.removeAllPoints();
    spline.pointsChanged();
    // The count is the number of points less one, so an empty curve gives -1, and its value is the
    // argument itself.
    EXPECT_EQ(spline.getSegmentCount(), -1);
    EXPECT_EQ(spline.getValueAt(0.25), 0.25);
}

TEST(Spline, PointsSharingAnXGiveFiniteValues)
{
    // Callers change points in place through getPoint; two points on one x must not
    // divide by zero in the solve, the direct three-point form or the two-point line.
    for (int32_t count : {2, 3, 5}) {
        MSpline spline;
        for (int32_t i = 0; i < count; ++i)
            spline.addPoint(MPoint(i, i * i));
        // Point 1 moves from x = 1 onto x = 0, which makes the first segment zero wide while the
        // count stays the same.
        spline.getPoint(1)->x = spline.getPoint(0)->x;
        spline.pointsChanged();
        for (double t : {-1.0, 0.0, 0.5, 1.0, 1.5, double(count)})
            EXPECT_TRUE(std::isfinite(spline.getValueAt(t))) << count << " points at " << t;
    }
    MLinearInterpolator line;
    line.addPoint(MPoint(0, 3));
    line.addPoint(MPoint(1, 5));
    line.getPoint(1)->x = 0;
    line.pointsChanged();
    EXPECT_EQ(line.getValueAt(0.5), 3.0);
}

TEST(Spline, StaleCoefficientsStayInsideTheirBlock)
{
    // Points added without pointsChanged: evaluation must not read past the coefficients.
    MSpline spline;
    for (int32_t i = 0; i < 3; ++i)
        spline.addPoint(MPoint(i, i));
    spline.pointsChanged();
    // Three points gave coefficients for segments 0 and 1, while ten points have nine segments:
    // 8.5 falls in segment 8, and 2.5 in segment 2, both beyond what was computed.
    for (int32_t i = 3; i < 10; ++i)
        spline.addPoint(MPoint(i, i));
    for (double t : {8.5, 9.5, 20.0, 2.5})
        EXPECT_TRUE(std::isfinite(spline.getValueAt(t)));
    spline.removeAllPoints();
    spline.addPoint(MPoint(0, 0));
    EXPECT_EQ(spline.getValueAt(4.0), 4.0);
}

}} // namespace
} // namespace lumetra
