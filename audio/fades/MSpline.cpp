/*
 * Evaluates a smooth curve through a list of points, with one cubic per segment. pointsChanged
 * sizes the coefficient block, fills it by the three-point formula or the general solver, then
 * passes the change on to the base class. getValue and getCoefficients read that block and never
 * recompute it. The framed variant runs the same evaluation and clamps the result.
 */
#include "audio/fades/MSpline.h"

#include "foundation/object/FClass.h"

#include <algorithm>

namespace lumetra {

namespace {

// Points changed in place may share an x; such a segment contributes no slope.
double over(double value, double h) { return h != 0.0 ? value / h : 0.0; }

} // namespace

MSpline::MSpline(const MSpline& other)
    : MInterpolator(other), coefficients_(other.coefficients_), segments_(other.segments_)
{
}

bool MSpline::getCoefficients(int32_t segment, double& outA, double& outB, double& outC, double& outD) const
{
    if (segments_ < 2 || segment < 0 || segment >= segments_)
        return false;
    // The coefficients lie in runs of segments_ values, not interleaved: with 3 segments, segment
    // 1 has its a at index 1, b at 4, c at 7 and d at 10.
    const double* block = coefficients_.data();
    outA = block[segment];
    outB = block[segments_ + segment];
    outC = block[2 * segments_ + segment];
    outD = block[3 * segments_ + segment];
    return true;
}

double MSpline::getValue(double x)
{
    const int32_t n = getPointCount() - 1;
    if (n <= 0)
        return x;
    // Without coefficients for these points (pointsChanged not called yet) the first
    // segment's line stands in.
    if (n == 1 || segments_ < 2)
        return lineValueAt(*getPoint(0), *getPoint(1), x);
    if (x > getPoint(n)->x)
        hint_ = n - 1;
    else if (!findSegment(x, hint_))
        return 0.0;
    // If points were added since the last pointsChanged, n exceeds segments_; the new segments
    // then use the last computed cubic instead of reading into the next run.
    const int32_t segment = std::min({hint_, n - 1, segments_ - 1});
    const double dx = x - getPoint(segment)->x;
    const double* block = coefficients_.data();
    return block[3 * segments_ + segment] +
           dx * (block[2 * segments_ + segment] + dx * (block[segments_ + segment] + dx * block[segment]));
}

void MSpline::setSegmentCount(int32_t pointCount)
{
    const int32_t n = pointCount - 1;
    // An unchanged count keeps the old block, so both compute methods must write all four
    // coefficients of each segment.
    if (n == segments_)
        return;
    segments_ = n;
    coefficients_.clear();
    coefficients_.shrink_to_fit();
    if (n >= 2)
        coefficients_.assign(size_t(4) * size_t(n), 0.0);
}

void MSpline::pointsChanged()
{
    setSegmentCount(getPointCount());
    if (segments_ > 1) {
        hint_ = 0;
        if (segments_ == 2)
            computeThreePoints();
        else
            computeNatural();
    }
    // Last, since a dependent that asks for a value while being notified must meet the new
    // coefficients.
    MInterpolator::pointsChanged();
}

void MSpline::computeThreePoints()
{
    const MPoint& p0 = *getPoint(0);
    const MPoint& p1 = *getPoint(1);
    const MPoint& p2 = *getPoint(2);
    const double h0 = p1.x - p0.x;
    const double h1 = p2.x - p1.x;
    // b1 is half the second derivative at the middle point, the one unknown left when both ends
    // are 0. Points (0,0), (1,1), (2,0) give b1 = (-3 - 3) / 4 = -1.5, c = 1.5 and 0, a = -0.5 and
    // 0.5, so segment 0 ends at 1.5 - 0.5 = 1.
    const double b1 = over(3.0 * over(p2.y - p1.y, h1) - 3.0 * over(p1.y - p0.y, h0), 2.0 * (p2.x - p0.x));
    b()[0] = 0.0;
    b()[1] = b1;
    c()[0] = over(p1.y - p0.y, h0) - h0 * b1 / 3.0;
    c()[1] = over(p2.y - p1.y, h1) - 2.0 * h1 * b1 / 3.0;
    a()[0] = over(b1, 3.0 * h0);
    a()[1] = over(-b1, 3.0 * h1);
    d()[0] = p0.y;
    d()[1] = p1.y;
}

void MSpline::computeNatural()
{
    const int32_t n = segments_;
    std::vector<double> h(static_cast<size_t>(n));
    bool degenerate = false;
    for (int32_t i = 0; i < n; ++i) {
        h[size_t(i)] = getPoint(i + 1)->x - getPoint(i)->x;
        degenerate = degenerate || h[size_t(i)] == 0.0;
    }
    // Second derivatives M_0 .. M_n, the ends 0; a segment of no width leaves them all 0,
    // so that the curve falls back to straight segments instead of dividing by zero.
    std::vector<double> m(size_t(n) + 1, 0.0);
    if (!degenerate) {
        // Thomas algorithm on the inner unknowns M_1 .. M_{n-1}.
        const int32_t inner = n - 1;
        std::vector<double> upper(static_cast<size_t>(inner));
        std::vector<double> rhs(static_cast<size_t>(inner));
        for (int32_t k = 0; k < inner; ++k) {
            const int32_t i = k + 1;
            const double hl = h[size_t(i - 1)];
            const double hr = h[size_t(i)];
            const double slopeR = (getPoint(i + 1)->y - getPoint(i)->y) / hr;
            const double slopeL = (getPoint(i)->y - getPoint(i - 1)->y) / hl;
            // Row i stands for hl * M_{i-1} + 2 (hl + hr) * M_i + hr * M_{i+1} = 6 (slopeR -
            // slopeL). Points (0,0), (1,1), (2,0), (3,1) give upper 0.25 and rhs -3, then rhs 4;
            // going back, M_2 = 4 and M_1 = -3 - 0.25 * 4 = -4.
            const double diagonal = 2.0 * (hl + hr) - (k > 0 ? hl * upper[size_t(k - 1)] : 0.0);
            const double r = 6.0 * (slopeR - slopeL) - (k > 0 ? hl * rhs[size_t(k - 1)] : 0.0);
            upper[size_t(k)] = hr / diagonal;
            rhs[size_t(k)] = r / diagonal;
        }
        for (int32_t k = inner - 1; k >= 0; --k)
            m[size_t(k + 1)] = rhs[size_t(k)] - (k + 1 < inner ? upper[size_t(k)] * m[size_t(k + 2)] : 0.0);
    }
    for (int32_t i = 0; i < n; ++i) {
        const double hi = h[size_t(i)];
        const double y0 = getPoint(i)->y;
        const double y1 = getPoint(i + 1)->y;
        a()[i] = over(m[size_t(i + 1)] - m[size_t(i)], 6.0 * hi);
        b()[i] = m[size_t(i)] / 2.0;
        c()[i] = over(y1 - y0, hi) - hi * (2.0 * m[size_t(i)] + m[size_t(i + 1)]) / 6.0;
        d()[i] = y0;
    }
}

double MFramedSpline::getValue(double x)
{
    // The clamp acts on the returned value alone; getCoefficients still gives the unclamped
    // cubics.
    const double value = MSpline::getValue(x);
    if (value < yMin_)
        return yMin_;
    if (value > yMax_)
        return yMax_;
    return value;
}

void registerSplineClasses()
{
    registerClass<MSpline>(MInterpolator::classRecord(), &createDefaultInstance<MSpline>);
    registerClass<MFramedSpline>(MSpline::classRecord(), &createDefaultInstance<MFramedSpline>);
}

} // namespace lumetra
