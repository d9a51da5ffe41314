/*
 * Holds the points of a curve in x order and turns an x into a y in four ways: a constant,
 * straight lines, steps or a power law. Editing, loading and range changes all work on the shared
 * point list and frame of the base class, and each kind overrides getValue to evaluate them.
 * Linear and step curves look up their segment through findSegment, starting from a remembered
 * hint. Evaluating one of those writes to the curve object, so a single object must not be
 * evaluated on two threads at once. After an edit, pointsChanged resets the hints or recomputes
 * the power exponent before the dependents are told.
 */
#include "audio/fades/MInterpolator.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "midi/numeric/NumericHelpers.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lumetra {

// ---- MPoint

bool MPoint::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readDouble(x) && stream->readDouble(y);
}

bool MPoint::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeDouble(x) && stream->writeDouble(y);
}

bool MPoint::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("X", x);
    attributes.setFloat("Y", y);
    return true;
}

bool MPoint::loadAttributes(FAttributes& attributes)
{
    attributes.getDouble("X", x);
    attributes.getDouble("Y", y);
    return true;
}

// ---- MInterpolator

MInterpolator::MInterpolator() : points_(0, kPointGrowthStep) { points_.setOwnershipMode(CmContainer::kModeOwned); }

MInterpolator::MInterpolator(const MInterpolator& other)
    : FShared(other), points_(other.points_), xMin_(other.xMin_), xMax_(other.xMax_), yMin_(other.yMin_),
      yMax_(other.yMax_)
{
}

bool MInterpolator::isEqual(const CmObject* other) const
{
    auto* curve = dynamic_cast<const MInterpolator*>(other);
    if (!curve || !isTypeOf(curve->getClassName()))
        return false;
    const int32_t count = getPointCount();
    if (curve->getPointCount() != count)
        return false;
    // The tolerances scale with this curve's frame: an x range of 0..1000 allows a difference of
    // 1e-7. The ranges themselves are not compared, only the class, the point count and the
    // coordinates.
    const double xTolerance = 1e-10 * (xMax_ - xMin_);
    const double yTolerance = 1e-10 * (yMax_ - yMin_);
    for (int32_t i = 0; i < count; ++i) {
        const MPoint* a = getPoint(i);
        const MPoint* b = curve->getPoint(i);
        if (!isNearlyEqual(a->x, b->x, xTolerance) || !isNearlyEqual(a->y, b->y, yTolerance))
            return false;
    }
    return true;
}

bool MInterpolator::appendLoadedPoint(const MPoint& point)
{
    // Both loading paths pass through this filter, so stored data cannot break the ascending order
    // that the searches and early exits rely on. Points at x = 0, 5, 5, 9 load as 0, 5, 9.
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return false;
    const int32_t count = getPointCount();
    if (count > 0 && !(point.x > getPoint(count - 1)->x))
        return false;
    return points_.add(new MPoint(point));
}

// Three points take 4 bytes of count, 48 of coordinates and 32 of ranges. The old points are gone
// before anything is read, so a failed read does not bring them back.
bool MInterpolator::read(FArchive& archive)
{
    removeAllPoints();
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // The stored count comes from a file: it must fit in what is left of it.
    if (int64_t(count) * kStoredPointSize + kStoredRangesSize > settings_support::bytesLeft(archive))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        MPoint point;
        if (!stream->readDouble(point.x) || !stream->readDouble(point.y))
            return false;
        // A rejected point is skipped and does not fail the read; its 16 bytes are already
        // consumed, so the stream stays in step for the next one.
        appendLoadedPoint(point);
    }
    // The four values wait in a local array, so a short read or a value that is not finite leaves
    // the curve's own frame untouched.
    double ranges[4];
    for (double& value : ranges)
        if (!stream->readDouble(value) || !std::isfinite(value))
            return false;
    xMin_ = ranges[0];
    xMax_ = ranges[1];
    yMin_ = ranges[2];
    yMax_ = ranges[3];
    // This has to follow the ranges: a power curve derives its exponent from where the middle
    // point lies inside the frame.
    pointsChanged();
    return true;
}

bool MInterpolator::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t count = getPointCount();
    if (!stream || !stream->writeInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const MPoint* point = getPoint(i);
        if (!stream->writeDouble(point->x) || !stream->writeDouble(point->y))
            return false;
    }
    return stream->writeDouble(xMin_) && stream->writeDouble(xMax_) && stream->writeDouble(yMin_) &&
           stream->writeDouble(yMax_);
}

bool MInterpolator::saveAttributes(FAttributes& attributes)
{
    // Members are appended in index order, which is ascending x; loading drops any point that does
    // not lie to the right of the one before.
    for (int32_t i = 0; i < getPointCount(); ++i)
        attributes.appendMember("Points", getPoint(i));
    attributes.setFloat("XMin", xMin_);
    attributes.setFloat("XMax", xMax_);
    attributes.setFloat("YMin", yMin_);
    attributes.setFloat("YMax", yMax_);
    return true;
}

bool MInterpolator::loadAttributes(FAttributes& attributes)
{
    MPoint point;
    // One point object serves every member because appendLoadedPoint stores a copy.
    while (attributes.restoreNextMember("Points", &point))
        appendLoadedPoint(point);
    // A frame value that is not finite keeps the frame's own.
    for (auto [key, value] : {std::pair{"XMin", &xMin_}, {"XMax", &xMax_}, {"YMin", &yMin_}, {"YMax", &yMax_}}) {
        double stored = 0.0;
        if (attributes.getDouble(key, stored) && std::isfinite(stored))
            *value = stored;
    }
    return true;
}

// With points at x = 0, 10 and 20, adding 15 starts at index 2, steps back to index 1 (10 is less
// than 15) and inserts at 2. A point left of the first skips the scan and goes in at 0.
int32_t MInterpolator::addPoint(const MPoint& point)
{
    const int32_t count = getPointCount();
    int32_t index = 0;
    if (count > 0 && point.x >= getPoint(0)->x) {
        // From the end: curves grow mostly to the right.
        index = count - 1;
        while (index >= 0 && !(getPoint(index)->x < point.x)) {
            if (getPoint(index)->x == point.x)
                return -1;
            --index;
        }
        ++index;
    }
    auto* copy = new MPoint(point);
    if (!points_.insertAt(index, copy)) {
        // The list did not take the copy, so it still belongs to this method.
        delete copy;
        return -1;
    }
    return index;
}

bool MInterpolator::setPointY(const MPoint& point)
{
    for (int32_t i = 0; i < getPointCount(); ++i) {
        MPoint* p = getPoint(i);
        // The comparison is exact, so the x passed in must be the point's own value and not a
        // recomputed one.
        if (p->x == point.x) {
            p->y = point.y;
            return true;
        }
    }
    return false;
}

int32_t MInterpolator::movePoint(int32_t index, const MPoint& point)
{
    MPoint* old = getPoint(index);
    if (!old)
        return -1;
    // Removing the point deletes it, so its coordinates are saved first. It has to leave the list
    // before the insertion, or a move that changes only y would find its own x taken.
    const MPoint saved(*old);
    points_.removeAt(index);
    const int32_t moved = addPoint(point);
    // The old x was freed by the removal, so the saved point goes back to the place it came from.
    if (moved < 0)
        addPoint(saved);
    return moved;
}

int32_t MInterpolator::movePointAtX(double x, const MPoint& point)
{
    for (int32_t i = 0; i < getPointCount(); ++i) {
        const MPoint* p = getPoint(i);
        if (p->x == x)
            return movePoint(i, point);
        // The points ascend in x, so no later one can match.
        if (p->x > x)
            break;
    }
    return -1;
}

int32_t MInterpolator::replacePoint(const MPoint& oldPoint, const MPoint& newPoint)
{
    for (int32_t i = 0; i < getPointCount(); ++i) {
        const MPoint* p = getPoint(i);
        // Both coordinates must match exactly. A point with the right x but another y does not
        // match, and the scan then ends at the next greater x.
        if (p->x == oldPoint.x && p->y == oldPoint.y)
            return movePoint(i, newPoint);
        if (p->x > oldPoint.x)
            break;
    }
    return -1;
}

void MInterpolator::removeAllPoints() { points_.removeAll(); }

void MInterpolator::copyPoints(const MInterpolator& other)
{
    removeAllPoints();
    for (int32_t i = 0; i < other.getPointCount(); ++i)
        addPoint(*other.getPoint(i));
}

double MInterpolator::getValueAt(double x) { return getValue(x); }

double MInterpolator::lineValueAt(const MPoint& a, const MPoint& b, double x)
{
    // Equal x values would make the slope a division by zero.
    if (a.x == b.x)
        return a.y;
    double slope = 0.0;
    double intercept = 0.0;
    lineFromTwoPoints(a.x, a.y, b.x, b.y, slope, intercept);
    return slope * x + intercept;
}

// Maps each value linearly from the old range to the new one: going from 0..1 to 0..1000 takes
// 0.25 to 250. A zero old width would divide by zero, and a zero new width would collapse all
// points onto one value, so both are refused before any point is touched.
bool MInterpolator::rescale(CmArray& points, bool onX, double oldMin, double oldMax, double min, double max)
{
    if (min == oldMin && max == oldMax)
        return false;
    const double oldWidth = oldMax - oldMin;
    const double width = max - min;
    if (oldWidth == 0.0 || width == 0.0)
        return false;
    for (int32_t i = 0; i < points.getCount(); ++i) {
        auto* point = static_cast<MPoint*>(points.at(i));
        double& value = onX ? point->x : point->y;
        value = min + (value - oldMin) * width / oldWidth;
    }
    return true;
}

bool MInterpolator::setXRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || !rescale(points_, true, xMin_, xMax_, min, max))
        return false;
    // The frame is stored only after rescale has used the old one, so points and frame change
    // together or not at all.
    xMin_ = min;
    xMax_ = max;
    return true;
}

bool MInterpolator::setYRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || !rescale(points_, false, yMin_, yMax_, min, max))
        return false;
    yMin_ = min;
    yMax_ = max;
    return true;
}

bool MInterpolator::shiftX(double dx)
{
    for (int32_t i = 0; i < getPointCount(); ++i)
        getPoint(i)->x += dx;
    return true;
}

bool MInterpolator::shiftY(double dy)
{
    for (int32_t i = 0; i < getPointCount(); ++i)
        getPoint(i)->y += dy;
    return true;
}

void MInterpolator::pointsChanged() { changed(1); }

bool MInterpolator::setRanges(double xMin, double xMax, double yMin, double yMax)
{
    // Each result goes into its own variable; joining the calls directly with || would skip the y
    // range whenever the x range had changed.
    const bool x = setXRange(xMin, xMax);
    const bool y = setYRange(yMin, yMax);
    return x || y;
}

bool MInterpolator::setSize(double width, double height)
{
    const bool x = setWidth(width);
    const bool y = setHeight(height);
    return x || y;
}

bool MInterpolator::copyRanges(const MInterpolator& other)
{
    const bool x = setXRange(other.xMin_, other.xMax_);
    const bool y = setYRange(other.yMin_, other.yMax_);
    return x || y;
}

void MInterpolator::storeRanges(double xMin, double xMax, double yMin, double yMax)
{
    xMin_ = xMin;
    xMax_ = xMax;
    yMin_ = yMin;
    yMax_ = yMax;
}

void MInterpolator::fitRangesToPoints()
{
    constexpr double largest = std::numeric_limits<double>::max();
    // The search starts from an inverted frame, so the first point replaces all four limits. The
    // upper limits start at minus the largest double, because numeric_limits min is the smallest
    // positive normal value and would hide negative coordinates.
    xMin_ = yMin_ = largest;
    xMax_ = yMax_ = -largest;
    for (int32_t i = 0; i < getPointCount(); ++i) {
        const MPoint* p = getPoint(i);
        xMin_ = std::min(xMin_, p->x);
        xMax_ = std::max(xMax_, p->x);
        yMin_ = std::min(yMin_, p->y);
        yMax_ = std::max(yMax_, p->y);
    }
}

bool MInterpolator::isRising() const
{
    const int32_t count = getPointCount();
    return count >= 2 && getPoint(0)->y < getPoint(count - 1)->y;
}

void MInterpolator::invertY()
{
    if (getPointCount() < 2)
        return;
    for (int32_t i = 0; i < getPointCount(); ++i) {
        MPoint* p = getPoint(i);
        // Reflects y about the middle of the frame: in a range of 0..1, 0.2 becomes 0.8. The frame
        // stays, and the x order is unaffected.
        p->y = yMin_ + (yMax_ - p->y);
    }
}

bool MInterpolator::isAscending() const
{
    const int32_t count = getPointCount();
    return count >= 2 && getPoint(0)->x < getPoint(count - 1)->x;
}

// In an x range of 0..100, points at 10 and 40 move to 90 and 60. Collecting them from the end
// gives 60, 90, which is ascending again. Derived data is not updated here; that is left to
// pointsChanged.
void MInterpolator::mirror()
{
    const int32_t count = getPointCount();
    if (count < 2)
        return;
    std::vector<CmObject*> reversed;
    reversed.reserve(size_t(count));
    for (int32_t i = count - 1; i >= 0; --i) {
        MPoint* p = getPoint(i);
        p->x = xMin_ + (xMax_ - p->x);
        reversed.push_back(p);
    }
    // Points edited in place may have run right to left; the mirror runs left to right
    // whichever way they ran.
    std::stable_sort(reversed.begin(), reversed.end(), [](CmObject* a, CmObject* b) {
        return static_cast<MPoint*>(a)->x < static_cast<MPoint*>(b)->x;
    });
    // The same objects go back: the list must not delete them on the way out.
    points_.setOwnershipMode(CmContainer::kModeNone);
    points_.removeAll();
    for (CmObject* p : reversed)
        points_.add(p);
    // From here on the list deletes its points again when they are removed.
    points_.setOwnershipMode(CmContainer::kModeOwned);
}

// The hint is both input and output, so a sweep in small steps moves it by few points per call.
// With points at 0, 10, 20, 30 and hint 1, x = 25 passes 20 and stops at index 2. Left of the
// first point the hint ends at 0, right of the last at the last index.
bool MInterpolator::findSegment(double x, int32_t& hint) const
{
    const int32_t count = getPointCount();
    if (count == 0)
        return false;
    // Points may have been removed since the hint was stored, so it is brought back into the list
    // before it is used as an index.
    if (hint >= count)
        hint = count - 1;
    if (hint < 0)
        hint = 0;
    if (count == 1)
        return true;
    const double at = getPoint(hint)->x;
    if (x == at)
        return true;
    if (x < at) {
        while (hint > 0 && x < getPoint(hint)->x)
            --hint;
        return true;
    }
    if (x > getPoint(count - 1)->x) {
        hint = count - 1;
        return true;
    }
    // x is no greater than the last point's x here, so the loop stops before it runs off the end.
    while (getPoint(hint + 1)->x < x)
        ++hint;
    return true;
}

// ---- MLinearInterpolator

void MLinearInterpolator::removeAllPoints()
{
    hint_ = 0;
    MInterpolator::removeAllPoints();
}

double MLinearInterpolator::getValue(double x)
{
    if (!findSegment(x, hint_))
        return 0.0;
    const int32_t count = getPointCount();
    if (count == 1)
        return getPoint(0)->y;
    // Right of the last point there is no segment to start, so the last one is extended: with
    // (0,0) and (10,5), x = 12 steps back to index 0 and gives 6.
    if (hint_ == count - 1)
        --hint_;
    const MPoint& a = *getPoint(hint_);
    const MPoint& b = *getPoint(hint_ + 1);
    if (a.x == b.x)
        return a.y;
    // A render sweeps one segment for thousands of frames: its line is kept while the two
    // points are as they were, so an edit in place never meets a stale line.
    if (!(a.x == line_.x0 && a.y == line_.y0 && b.x == line_.x1 && b.y == line_.y1)) {
        // The kept x0 starts as NaN, which equals nothing, so the first evaluation always computes
        // its line.
        line_.x0 = a.x;
        line_.y0 = a.y;
        line_.x1 = b.x;
        line_.y1 = b.y;
        lineFromTwoPoints(a.x, a.y, b.x, b.y, line_.slope, line_.intercept);
    }
    return line_.slope * x + line_.intercept;
}

void MLinearInterpolator::pointsChanged()
{
    // The hint is reset before the base tells the dependents, which may evaluate the curve at
    // once.
    hint_ = 0;
    MInterpolator::pointsChanged();
}

// ---- MStepInterpolator

double MStepInterpolator::getValue(double x)
{
    if (!findSegment(x, hint_))
        return 0.0;
    return getPoint(hint_)->y;
}

void MStepInterpolator::pointsChanged()
{
    hint_ = 0;
    MInterpolator::pointsChanged();
}

// ---- MPowerInterpolator

double MPowerInterpolator::getValue(double x)
{
    double t = (x - xMin_) / (xMax_ - xMin_);
    if (falling_)
        t = 1.0 - t;
    const bool usable = std::isfinite(exponent_);
    double power = std::pow(t, usable ? exponent_ : 1.0);
    if (std::isnan(power))
        power = std::pow(0.0, usable ? exponent_ : 1.0);
    double value = yMin_ + (yMax_ - yMin_) * power;
    // Only the straight-line fallback is clamped; with a usable exponent, x outside the frame may
    // give values outside the y range. The min and max keep the bounds in order when yMin exceeds
    // yMax.
    if (!usable)
        value = std::clamp(value, std::min(yMin_, yMax_), std::max(yMin_, yMax_));
    // A negative exponent at t = 0 gives an infinite power, which times a zero height is NaN; yMin
    // stands in for it.
    return std::isnan(value) ? yMin_ : value;
}

void MPowerInterpolator::pointsChanged()
{
    if (getPointCount() != 3)
        return;
    const MPoint* first = getPoint(0);
    const MPoint* middle = getPoint(1);
    const MPoint* last = getPoint(2);
    falling_ = first->y > last->y;
    double tx = (middle->x - xMin_) / (xMax_ - xMin_);
    const double ty = (middle->y - yMin_) / (yMax_ - yMin_);
    // Falling mirrors only the x position, as getValue does, so the exponent is solved for the
    // same t that evaluation will use.
    if (falling_)
        tx = 1.0 - tx;
    // Solves tx^exponent = ty: a middle point at tx = 0.5 and ty = 0.25 gives 2. A middle point on
    // the bottom of the frame has ty = 0, whose logarithm is infinite; getValue then falls back to
    // the straight line.
    exponent_ = std::log(ty) / std::log(tx);
    // Called last, so dependents that evaluate the curve on this notice already get the new
    // exponent and direction.
    MInterpolator::pointsChanged();
}

// ---- Registration

void registerInterpolatorClasses()
{
    registerClass<MPoint>(CmObject::classRecord(), &createDefaultInstance<MPoint>);
    // The base cannot be made by name; stored curves name their kind.
    registerClass<MInterpolator>(FShared::classRecord(), nullptr);
    const FClass* base = MInterpolator::classRecord();
    registerClass<MConstantInterpolator>(base, &createDefaultInstance<MConstantInterpolator>);
    registerClass<MLinearInterpolator>(base, &createDefaultInstance<MLinearInterpolator>);
    registerClass<MStepInterpolator>(base, &createDefaultInstance<MStepInterpolator>);
    registerClass<MPowerInterpolator>(base, &createDefaultInstance<MPowerInterpolator>);
}

} // namespace lumetra
