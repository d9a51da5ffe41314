#pragma once
// Curves y = f(x) through an ordered list of points inside a frame (an x range and a y
// range). Fades and crossfades keep their gain curves as interpolators, the curve views
// draw and edit them, and default curves are stored in the settings as interpolator
// objects.
//
// Editing operations change the points only; the owner calls pointsChanged once the
// edit is complete, which brings a kind's derived data up to date and tells the
// dependents (hint 1). Every editing operation keeps x strictly ascending.

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"

#include <cstdint>
#include <limits>

namespace lumetra {

class MPoint : public CmObject {
    LUMETRA_DECLARE_CLASS(MPoint, CmObject)
public:
    MPoint() = default;
    MPoint(double x, double y) : x(x), y(y) {}
    MPoint(const MPoint&) = default;
    MPoint& operator=(const MPoint&) = default;
    CmObject* clone() const override { return new MPoint(*this); }

    // x then y, each an 8-byte double in the stream's byte order.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "X" and "Y"; loading keeps a coordinate that is missing and always succeeds.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    double x = 0.0;
    double y = 0.0;
};

class MInterpolator : public FShared {
    LUMETRA_DECLARE_CLASS(MInterpolator, FShared)
public:
    // The point list's growth step.
    static constexpr int32_t kPointGrowthStep = 20;
    // The bytes one stored point takes, and those of the four range values.
    static constexpr int64_t kStoredPointSize = 16;
    static constexpr int64_t kStoredRangesSize = 32;

    MInterpolator();
    // Clones every point; the ranges are copied.
    MInterpolator(const MInterpolator& other);
    MInterpolator& operator=(const MInterpolator&) = delete;
    ~MInterpolator() override = default;

    // Same class name, same point count, and every coordinate within 1e-10 of this
    // curve's range width (x) or height (y).
    bool isEqual(const CmObject* other) const override;
    // i32 count, f64 x/y pairs, xMin, xMax, yMin, yMax. Reading replaces the points,
    // drops points that are not finite or not to the right of the one before, and calls
    // pointsChanged.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // One "Points" member per point, then "XMin", "XMax", "YMin", "YMax". Loading appends
    // the stored points behind those there are (with the same filter as reading), reads
    // the ranges that are present and calls nothing else.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // A copy of the point at its place by x; -1 when a point has exactly that x.
    virtual int32_t addPoint(const MPoint& point);
    // The first point with exactly the point's x takes its y; false when there is none.
    virtual bool setPointY(const MPoint& point);
    // Moves the point at the index to the point's place; -1 (and the list as before) when
    // there is no point at the index or the new x is taken. Otherwise the new index.
    virtual int32_t movePoint(int32_t index, const MPoint& point);
    // movePoint for the first point with exactly that x; the scan ends at a greater x.
    virtual int32_t movePointAtX(double x, const MPoint& point);
    // movePoint for the first point equal to oldPoint in x and y; the scan ends at a
    // greater x.
    virtual int32_t replacePoint(const MPoint& oldPoint, const MPoint& newPoint);
    virtual void removeAllPoints();
    // The other's points (the ranges stay).
    virtual void copyPoints(const MInterpolator& other);
    virtual double getValueAt(double x);
    // Rescales the points from the old range to the new one. False, and nothing changes,
    // when the range is the same or the old or new width is 0.
    virtual bool setXRange(double min, double max);
    virtual bool setYRange(double min, double max);
    // Moves every point; the ranges stay. True.
    virtual bool shiftX(double dx);
    virtual bool shiftY(double dy);
    virtual double getXMin() const { return xMin_; }
    virtual double getXMax() const { return xMax_; }
    virtual double getYMin() const { return yMin_; }
    virtual double getYMax() const { return yMax_; }
    virtual double getValue(double x) = 0;
    // Brings derived data up to date and tells the dependents (hint 1).
    virtual void pointsChanged();

    int32_t getPointCount() const { return points_.getCount(); }
    // Removes (and deletes) the point at the index; false when there is none. For the
    // editors, which delete points dragged out of view.
    bool removePoint(int32_t index) { return points_.removeAt(index); }
    // The point itself, not a copy (call pointsChanged after changing it); null out of range.
    MPoint* getPoint(int32_t index) const { return static_cast<MPoint*>(points_.at(index)); }
    // setXRange then setYRange; true when either changed.
    bool setRanges(double xMin, double xMax, double yMin, double yMax);
    bool setWidth(double width) { return setXRange(xMin_, xMin_ + width); }
    bool setHeight(double height) { return setYRange(yMin_, yMin_ + height); }
    bool setSize(double width, double height);
    bool copyRanges(const MInterpolator& other);
    // The frame as given, the points left where they are (a preset's or a copied curve's
    // points are already in it).
    void storeRanges(double xMin, double xMax, double yMin, double yMax);
    // The ranges become the points' extent; an empty list leaves them inverted at the
    // largest finite double.
    void fitRangesToPoints();
    // At least two points and the first lies below the last.
    bool isRising() const;
    // With at least two points: y becomes yMin + (yMax - y).
    void invertY();
    // At least two points and the first lies left of the last.
    bool isAscending() const;
    // With at least two points: x becomes xMin + (xMax - x), the same points reordered.
    void mirror();
    // The index of the point at or left of x in hint (the segment it starts), searched
    // from the hint given; false without points.
    bool findSegment(double x, int32_t& hint) const;

protected:
    // The line through two points at x; a segment of no width (points changed in place
    // may share an x) gives the first point's y.
    static double lineValueAt(const MPoint& a, const MPoint& b, double x);
    // Appends a copy unless it is not finite or not to the right of the last point.
    bool appendLoadedPoint(const MPoint& point);
    static bool rescale(CmArray& points, bool onX, double oldMin, double oldMax, double min, double max);

    CmArray points_; // owned MPoint objects, x strictly ascending
    double xMin_ = 0.0;
    double xMax_ = 1.0;
    double yMin_ = 0.0;
    double yMax_ = 1.0;
};

// A value independent of the points; the value is neither stored nor loaded.
class MConstantInterpolator : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MConstantInterpolator, MInterpolator)
public:
    MConstantInterpolator() = default;
    MConstantInterpolator(const MConstantInterpolator&) = default;
    CmObject* clone() const override { return new MConstantInterpolator(*this); }

    double getValue(double) override { return value_; }
    void setValue(double value) { value_ = value; }

private:
    double value_ = 0.0;
};

// Straight lines between the points, the end segments extended; 0 without points.
class MLinearInterpolator : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MLinearInterpolator, MInterpolator)
public:
    MLinearInterpolator() = default;
    // The hint starts over.
    MLinearInterpolator(const MLinearInterpolator& other) : MInterpolator(other) {}
    CmObject* clone() const override { return new MLinearInterpolator(*this); }

    void removeAllPoints() override;
    double getValue(double x) override;
    void pointsChanged() override;

private:
    int32_t hint_ = 0;
    // The line through the last segment evaluated.
    struct Line {
        double x0 = std::numeric_limits<double>::quiet_NaN();
        double y0 = 0.0, x1 = 0.0, y1 = 0.0, slope = 0.0, intercept = 0.0;
    } line_;
};

// The y of the point at or left of x (the first point's left of it); 0 without points.
class MStepInterpolator : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MStepInterpolator, MInterpolator)
public:
    MStepInterpolator() = default;
    MStepInterpolator(const MStepInterpolator&) = default;
    CmObject* clone() const override { return new MStepInterpolator(*this); }

    double getValue(double x) override;
    void pointsChanged() override;

private:
    int32_t hint_ = 0;
};

// yMin + (yMax - yMin) * t^exponent with t the position in the x range (1 - t when
// falling); three points give the exponent through their middle point.
class MPowerInterpolator : public MInterpolator {
    LUMETRA_DECLARE_CLASS(MPowerInterpolator, MInterpolator)
public:
    MPowerInterpolator() = default;
    MPowerInterpolator(const MPowerInterpolator&) = default;
    CmObject* clone() const override { return new MPowerInterpolator(*this); }

    // An exponent that is not finite evaluates as the frame's straight line, kept inside
    // the y range; a negative t with a fractional exponent (x outside the frame) has no
    // real power and evaluates as t = 0.
    double getValue(double x) override;
    // Only with exactly three points: the falling flag follows first y > last y, the
    // exponent makes the curve pass through the middle point, then the dependents hear.
    // Any other count changes nothing and tells nobody.
    void pointsChanged() override;

    double getExponent() const { return exponent_; }
    bool isFalling() const { return falling_; }

protected:
    double exponent_ = 0.0;
    bool falling_ = false;
};

void registerInterpolatorClasses();

} // namespace lumetra
