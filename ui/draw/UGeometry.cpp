/*
 * Implements the out-of-line arithmetic of points, rectangles and polygons, their conversion to
 * and from the platform's 16-bit structures, and their archive form. Rectangle operations work
 * edge by edge and leave emptiness for the caller to test. A polygon keeps its points as a flat
 * run of x, y values, with bounds tracked separately: appending and reading extend the bounds,
 * while shifting the points leaves them alone. Archive reads gather values in locals first, so a
 * stream that ends early leaves the object unchanged.
 */
#include "ui/draw/UGeometry.h"

#include "ui/draw/DrawArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "platform/raster/Geometry.h"

#include <limits>
#include <new>
#include <ostream>
#include <vector>

namespace lumetra {

namespace {

// Saturates instead of letting the narrowing cast wrap: 40000 becomes 32767 and -40000 becomes
// -32766, so a far-off coordinate stays on its own side of the drawing.
int16_t toPlatformCoordinate(int32_t v)
{
    return int16_t(std::clamp(v, kPlatformCoordinateMin, kPlatformCoordinateMax));
}

} // namespace

// --- UPoint ---------------------------------------------------------------------------------

bool UPoint::bound(const URect& rect)
{
    // Clamped one edge after the other, so an inverted rect ends on its left and top.
    x = std::max(std::min(x, rect.right), rect.left);
    y = std::max(std::min(y, rect.bottom), rect.top);
    return true;
}

void UPoint::toPlatformPoint(raster::Point& out) const
{
    out.v = toPlatformCoordinate(y);
    out.h = toPlatformCoordinate(x);
}

// Widening needs no clamp, but a round trip is lossy outside the platform range: an x of 40000
// sent out by toPlatformPoint comes back as 32767.
void UPoint::fromPlatformPoint(const raster::Point& in)
{
    x = in.h;
    y = in.v;
}

bool UPoint::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t px = 0;
    int32_t py = 0;
    if (!stream || !stream->readInt32(px) || !stream->readInt32(py))
        return false;
    x = px;
    y = py;
    // The archive's state is tested after the assignment, so a false from here comes with the new
    // coordinates already stored.
    return archiveIsClear(archive);
}

bool UPoint::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(x) && stream->writeInt32(y) && archiveIsClear(archive);
}

bool UPoint::saveAttributes(FAttributes& attributes)
{
    return attributes.setInt("H", x) && attributes.setInt("V", y);
}

bool UPoint::loadAttributes(FAttributes& attributes)
{
    // Both lookups run before the results are combined, so a failure on "H" does not skip "V".
    const bool hasX = attributes.getInt32("H", x);
    const bool hasY = attributes.getInt32("V", y);
    return hasX && hasY;
}

std::ostream& UPoint::printOn(std::ostream& out) const
{
    return out << "UPoint (" << x << "," << y << ")" << std::endl;
}

// --- URect ----------------------------------------------------------------------------------

bool URect::intersection(const URect& a, const URect& b, URect& out)
{
    // Each edge of out depends only on the same edge of a and b, so out may be one of the
    // operands.
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    // With <=, touching counts: spans 0..10 and 10..20 give 10..10 and true, although isEmpty()
    // holds for the result.
    if (out.left <= out.right && out.top <= out.bottom)
        return true;
    out = URect();
    return false;
}

bool URect::join(const URect& o)
{
    // An empty operand still pulls the edges: (0,0,0,0) joined with (50,50,60,60) gives
    // (0,0,60,60), not the second rect.
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return !isEmpty();
}

void URect::subtract(const URect& o)
{
    if (o.contains(*this)) {
        *this = URect();
        return;
    }
    URect common(*this);
    if (!common.intersect(o))
        return;
    // The common part spans the full width, so a horizontal band can go. From (0,0,100,100), a cut
    // covering y 60 to 100 sets bottom to 60. A band strictly inside keeps just the piece above
    // it.
    if (common.getWidth() >= getWidth()) {
        if (common.top > top)
            bottom = common.top;
        else if (common.bottom < bottom)
            top = common.bottom;
    }
    // This sees the height as already changed above. That does no second cut, because a common
    // part of full width has neither its left nor its right edge inside this rect.
    if (common.getHeight() >= getHeight()) {
        if (common.left > left)
            right = common.left;
        else if (common.right < right)
            left = common.right;
    }
}

bool URect::moveInside(const URect& limits)
{
    // The size test comes first because the moves below rely on it: once the rect fits, aligning
    // one edge cannot push the opposite one out. With limits 0..100, a span 90..120 moves by -20
    // to 70..100.
    if (getWidth() > limits.getWidth() || getHeight() > limits.getHeight())
        return false;
    if (left < limits.left)
        offset(limits.left - left, 0);
    else if (right > limits.right)
        offset(limits.right - right, 0);
    if (top < limits.top)
        offset(0, limits.top - top);
    else if (bottom > limits.bottom)
        offset(0, limits.bottom - bottom);
    return true;
}

void URect::center(const URect& outer)
{
    // A rect 31 wide in an outer 0..100 starts at 69 / 2 = 34. One 131 wide starts at -31 / 2 =
    // -15 and sticks out on both sides.
    moveTo(UPoint(outer.left + (outer.getWidth() - getWidth()) / 2,
                  outer.top + (outer.getHeight() - getHeight()) / 2));
}

// Edges are clamped separately, so the size may shrink: a span 40000..50000 collapses to zero
// width at 32767.
void URect::toPlatformRect(raster::Rect& out) const
{
    out.top = toPlatformCoordinate(top);
    out.left = toPlatformCoordinate(left);
    out.bottom = toPlatformCoordinate(bottom);
    out.right = toPlatformCoordinate(right);
}

void URect::fromPlatformRect(const raster::Rect& in)
{
    left = in.left;
    top = in.top;
    right = in.right;
    bottom = in.bottom;
}

bool URect::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t t = 0, l = 0, b = 0, r = 0;
    if (!stream || !stream->readInt32(t) || !stream->readInt32(l) || !stream->readInt32(b) ||
        !stream->readInt32(r))
        return false;
    *this = URect(l, t, r, b);
    return archiveIsClear(archive);
}

bool URect::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(top) && stream->writeInt32(left) && stream->writeInt32(bottom) &&
           stream->writeInt32(right) && archiveIsClear(archive);
}

std::ostream& URect::printOn(std::ostream& out) const { return out; }

// --- UPolygon -------------------------------------------------------------------------------

UPolygon::UPolygon(uint16_t capacity) : values_(capacity ? new int32_t[capacity] : nullptr), capacity_(capacity) {}

UPolygon::UPolygon(const UPolygon& other) : CmObject(other), bounds_(other.bounds_)
{
    if (other.capacity_ == 0)
        return;
    // The non-throwing allocation lets the constructor finish without an array; count and capacity
    // are set only afterwards, so they never describe storage that is absent.
    values_.reset(new (std::nothrow) int32_t[size_t(other.capacity_)]);
    if (!values_)
        return;
    capacity_ = other.capacity_;
    count_ = other.count_;
    std::copy(other.values_.get(), other.values_.get() + other.count_, values_.get());
}

UPolygon& UPolygon::operator=(const UPolygon& other)
{
    if (this != &other) {
        UPolygon copy(other);
        // The old array moves into the temporary and is freed with it.
        values_.swap(copy.values_);
        count_ = copy.count_;
        capacity_ = copy.capacity_;
        bounds_ = copy.bounds_;
    }
    return *this;
}

UPolygon::~UPolygon() = default;

void UPolygon::extendBounds(const UPoint& p)
{
    // From the inverted start, a first point (5,7) gives left = right = 5 and top = bottom = 7.
    bounds_.left = std::min(bounds_.left, p.x);
    bounds_.top = std::min(bounds_.top, p.y);
    bounds_.right = std::max(bounds_.right, p.x);
    bounds_.bottom = std::max(bounds_.bottom, p.y);
}

void UPolygon::grow()
{
    // Tested before the addition, which would otherwise overflow a signed integer.
    if (capacity_ > std::numeric_limits<int32_t>::max() - kGrowth)
        throw std::bad_alloc();
    const int32_t capacity = capacity_ + kGrowth;
    // Allocated and filled before the member is replaced, so a throwing allocation leaves the
    // polygon intact.
    std::unique_ptr<int32_t[]> values(new int32_t[size_t(capacity)]);
    std::copy(values_.get(), values_.get() + count_, values.get());
    values_ = std::move(values);
    capacity_ = capacity;
}

void UPolygon::moveTo(const UPoint& p)
{
    // Only the count is reset; the array is kept for reuse.
    count_ = 0;
    lineTo(p);
}

void UPolygon::lineTo(const UPoint& p)
{
    // A point needs two slots, so an odd capacity leaves its last one unused: with capacity 5 and
    // count 4 the array grows. One growth is enough.
    if (count_ + 2 > capacity_)
        grow();
    values_[count_++] = p.x;
    values_[count_++] = p.y;
    extendBounds(p);
}

void UPolygon::offset(int32_t dx, int32_t dy)
{
    for (int32_t i = 0; i + 1 < count_; i += 2) {
        values_[i] += dx;
        values_[i + 1] += dy;
    }
}

bool UPolygon::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readLong(count) || count < 0 || count % 2 != 0)
        return false;
    // The values are collected before the polygon changes and the array grows only with
    // what arrives, so a damaged count costs no more memory than the stream holds.
    std::vector<int32_t> values;
    values.reserve(size_t(std::min(count, 4096)));
    for (int32_t i = 0; i < count; ++i) {
        int32_t v;
        if (!stream->readInt32(v))
            return false;
        values.push_back(v);
    }
    if (!archiveIsClear(archive))
        return false;
    // Never shrinks the existing capacity. When both are 0 the array stays null and the copy below
    // handles an empty range.
    const int32_t capacity = std::max(count, capacity_);
    std::unique_ptr<int32_t[]> array(capacity ? new int32_t[size_t(capacity)] : nullptr);
    std::copy(values.begin(), values.end(), array.get());
    values_ = std::move(array);
    capacity_ = capacity;
    count_ = count;
    // Back to the inverted start, so bounds of the replaced points do not linger.
    bounds_ = URect(kInitialBoundsLimit, kInitialBoundsLimit, -kInitialBoundsLimit, -kInitialBoundsLimit);
    for (int32_t i = 0; i < count_; i += 2)
        extendBounds(UPoint(values_[i], values_[i + 1]));
    return true;
}

bool UPolygon::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeLong(count_))
        return false;
    // Writes the used values only; spare capacity is not stored.
    for (int32_t i = 0; i < count_; ++i)
        if (!stream->writeInt32(values_[i]))
            return false;
    return archiveIsClear(archive);
}

void registerGeometryClasses()
{
    registerClass<UPoint>(CmObject::classRecord(), &createDefaultInstance<UPoint>);
    registerClass<URect>(CmObject::classRecord(), &createDefaultInstance<URect>);
    registerClass<UPolygon>(CmObject::classRecord(), &createDefaultInstance<UPolygon>);
}

} // namespace lumetra
