#pragma once
// The natural cubic spline through the points (second derivative 0 at both ends), and
// the framed spline, the same curve kept inside the y range.

#include "audio/fades/MInterpolator.h"

#include <vector>

namespace lumetra {

class MSpline : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MSpline, MInterpolator)
public:
    MSpline() = default;
    // Points, ranges, segment count and coefficients; the hint starts over.
    MSpline(const MSpline& other);
    CmObject* clone() const override { return new MSpline(*this); }

    // Fewer than two points: x itself. Two: the line through them. More: the cubic of the
    // segment at x, the end segments' cubics extended beyond the ends.
    double getValue(double x) override;
    // New coefficients for the points, then the dependents hear.
    void pointsChanged() override;

    int32_t getSegmentCount() const { return segments_; }
    // The coefficients of a segment (value d + dx (c + dx (b + dx a)) with dx from the
    // segment's first point); false out of range.
    bool getCoefficients(int32_t segment, double& a, double& b, double& c, double& d) const;

protected:
    // The segment count becomes pointCount - 1; a changed count makes a new zero-filled
    // block (only from two segments on).
    void setSegmentCount(int32_t pointCount);
    void computeThreePoints();
    void computeNatural();

private:
    double* a() { return coefficients_.data(); }
    double* b() { return coefficients_.data() + segments_; }
    double* c() { return coefficients_.data() + 2 * segments_; }
    double* d() { return coefficients_.data() + 3 * segments_; }

    std::vector<double> coefficients_; // a, b, c, d: segments_ each
    int32_t segments_ = 0;
    int32_t hint_ = 0;
};

class MFramedSpline : public MSpline {
    LUMETRA_DECLARE_CLASS(MFramedSpline, MSpline)
public:
    MFramedSpline() = default;
    MFramedSpline(const MFramedSpline&) = default;
    CmObject* clone() const override { return new MFramedSpline(*this); }

    // The spline's value clamped into [yMin, yMax].
    double getValue(double x) override;
};

void registerSplineClasses();

} // namespace lumetra
