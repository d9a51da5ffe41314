/*
 * Keeps a zoom factor in step with a slider position and converts between rows, pixels and units.
 * A zoom set by code goes out to the position as a square root; an edited position comes back
 * through update as a square. Rows with a size of their own sit in a list sorted by row, and the
 * default size fills the gaps. Pixel lookups use a cached table of entry ends, which a change to
 * the list or the default size must drop.
 */
#include "ui/controls/UScale.h"

#include <algorithm>
#include <cmath>

#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

// Truncates towards zero, so -2.7 gives -2. NaN gives 0 and larger magnitudes stop at the int32_t
// limits, because converting an out-of-range double to an integer is undefined.
int32_t truncToInt(double v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

UScale::UScale(double zoom, double minZoom, double maxZoom)
    : minZoom_(minZoom), maxZoom_(maxZoom), zoomValue_(new UIntValue(0, kZoomValueRange))
{
    sizes_.reserve(10);
    setZoom(zoom);
    notifying_ = true;
}

UScale::~UScale()
{
    // Whoever retained the value from getZoomValue may keep it longer than the scale lives, so the
    // owner link is cut before the reference goes.
    zoomValue_->setOwner(nullptr, 0);
    zoomValue_->release();
}

void UScale::report()
{
    if (notifying_)
        changed(1);
}

void UScale::setZoom(double zoom)
{
    zoom_ = std::min(std::max(zoom, minZoom_), maxZoom_);
    const double span = maxZoom_ - minZoom_;
    // The root undoes the square in update: with limits 0 to 1, zoom 0.25 puts the position at
    // 0.5. Equal limits leave no span to divide by, so the position is then 0.
    zoomValue_->setNormalized(span > 0 ? float(std::sqrt((zoom_ - minZoom_) / span)) : 0.0f);
    report();
}

UIntValue* UScale::getZoomValue()
{
    zoomValue_->setOwner(this, 0);
    return zoomValue_;
}

void UScale::setZoomLimits(double minZoom, double maxZoom)
{
    if (!(minZoom < maxZoom) || (minZoom == minZoom_ && maxZoom == maxZoom_))
        return;
    minZoom_ = minZoom;
    maxZoom_ = maxZoom;
    // Needed even when the zoom still fits, since the same zoom has another position between the
    // new limits.
    setZoom(zoom_);
}

void UScale::update(CmObject* sender, int32_t)
{
    if (sender != zoomValue_)
        return;
    const double n = zoomValue_->getNormalized();
    const double z = minZoom_ + (maxZoom_ - minZoom_) * n * n;
    if (z != zoom_)
        setZoom(z);
}

void UScale::setDefaultSize(int32_t size)
{
    defaultSize_ = size;
    changedSizes();
    report();
}

int32_t UScale::getDefaultSize() const
{
    return (flags_ & kZoomedRows) ? truncToInt(defaultSize_ * zoom_) : defaultSize_;
}

int64_t UScale::stepSize() const { return std::max(defaultSize_, 1); }

void UScale::setRowSize(int32_t row, int32_t size)
{
    auto at = std::lower_bound(sizes_.begin(), sizes_.end(), row,
                               [](const Entry& e, int32_t r) { return e.row < r; });
    changedSizes();
    if (at != sizes_.end() && at->row == row) {
        if (at->size != size) {
            at->size = size;
            report();
        }
        return;
    }
    // With entries for rows 3 and 5, a new entry for row 4 leaves 3, 4 and 6. Filling an empty
    // table therefore has to go in ascending row order.
    for (auto it = at; it != sizes_.end(); ++it)
        ++it->row;
    sizes_.insert(at, Entry{row, size});
    report();
}

void UScale::removeRow(int32_t row)
{
    auto at = std::lower_bound(sizes_.begin(), sizes_.end(), row,
                               [](const Entry& e, int32_t r) { return e.row < r; });
    changedSizes();
    if (at != sizes_.end() && at->row == row)
        at = sizes_.erase(at);
    // Later entries move back even when the removed row had none of its own: with entries for 3
    // and 5, removing row 4 leaves 3 and 4.
    for (auto it = at; it != sizes_.end(); ++it)
        --it->row;
}

void UScale::clearSizes()
{
    changedSizes();
    sizes_.clear();
    report();
}

int32_t UScale::getEntrySize(int32_t index) const
{
    if (index < 0 || size_t(index) >= sizes_.size())
        return 0;
    const int32_t size = sizes_[size_t(index)].size;
    return (flags_ & kZoomedRows) ? truncToInt(size * zoom_) : size;
}

int32_t UScale::getEntryRow(int32_t index) const
{
    return index < 0 || size_t(index) >= sizes_.size() ? 0 : sizes_[size_t(index)].row;
}

bool UScale::getPosition(int32_t n, int32_t& position) const
{
    int32_t extra = 0;
    return getPosition(n, position, extra);
}

bool UScale::getPosition(int32_t n, int32_t& position, int32_t&) const
{
    // The unzoomed sum is zoomed once at the end, so truncation does not build up row by row. With
    // default size 20 and row 3 at 50, n = 4 adds two default rows (40), the entry (50) and one
    // more default row (20), giving 110.
    int64_t out = 0;
    int64_t last = 0;
    for (const Entry& e : sizes_) {
        if (e.row > n)
            break;
        const int64_t gap = int64_t(e.row) - last - 1;
        if (gap > 0)
            out += gap * defaultSize_;
        out += e.size;
        last = e.row;
    }
    if (last < n)
        out += int64_t(defaultSize_) * (n - last);
    position = (flags_ & kZoomedRows) ? truncToInt(double(out) * zoom_)
                                       : int32_t(std::clamp<int64_t>(out, INT32_MIN, INT32_MAX));
    return true;
}

bool UScale::buildEnds() const
{
    if (endsValid_)
        return endsUsable_;
    endsValid_ = true;
    endsUsable_ = defaultSize_ >= 0;
    ends_.clear();
    ends_.reserve(sizes_.size());
    int64_t pos = 0, last = 0;
    for (const Entry& e : sizes_) {
        // A zero or negative size would break the ascending order that the binary search in
        // getRowAt relies on.
        if (e.size <= 0)
            endsUsable_ = false;
        pos += (int64_t(e.row) - last - 1) * defaultSize_ + e.size;
        last = e.row;
        ends_.push_back(pos);
    }
    return endsUsable_;
}

bool UScale::walkRowAt(int64_t p, int32_t& row) const
{
    const int64_t step = stepSize();
    int64_t r = 0, pos = 0, last = 0;
    for (const Entry& e : sizes_) {
        const int64_t gap = int64_t(e.row) - last - 1;
        if (gap > 0) {
            if (pos + gap * defaultSize_ > p) {
                row = int32_t(std::clamp<int64_t>(r + (p - pos) / step, INT32_MIN, INT32_MAX));
                return true;
            }
            r += gap;
            pos += gap * defaultSize_;
        }
        pos += e.size;
        if (pos > p) {
            row = int32_t(r);
            return true;
        }
        r += 1;
        last = e.row;
    }
    row = int32_t(std::clamp<int64_t>(r + (p - pos) / step, INT32_MIN, INT32_MAX));
    return true;
}

bool UScale::getRowAt(int32_t pixel, int32_t& row) const
{
    int64_t p = pixel;
    if (flags_ & kZoomedRows)
        p = zoom_ != 0 ? truncToInt(pixel / zoom_) : 0;
    if (!buildEnds())
        return walkRowAt(p, row);
    // With positive sizes the entries' ends ascend: the first entry ending beyond the
    // pixel holds it, or the gap of default rows before that entry does.
    const size_t i = size_t(std::upper_bound(ends_.begin(), ends_.end(), p) - ends_.begin());
    const int64_t gapStart = i == 0 ? 0 : ends_[i - 1];
    const int64_t rowsBefore = i == 0 ? 0 : sizes_[i - 1].row;
    int64_t r;
    // With default size 20 and row 3 at 50 the entry ends at 90. Pixel 60 is not before 90 - 50,
    // so the index is 2; pixel 25 lies in the gap, so it is 25 / 20 = 1.
    if (i < sizes_.size() && p >= ends_[i] - sizes_[i].size)
        r = sizes_[i].row - 1;
    else
        r = rowsBefore + (p - gapStart) / stepSize();
    row = int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    return true;
}

int32_t UScale::toPixels(int32_t units) const { return truncToInt(units * zoom_); }
double UScale::toPixels(double units) const { return std::trunc(units * zoom_); }
int32_t UScale::toUnits(int32_t pixels) const { return zoom_ != 0 ? truncToInt(pixels / zoom_) : 0; }
double UScale::toUnits(double pixels) const { return zoom_ != 0 ? std::trunc(pixels / zoom_) : 0.0; }

// --- The zoom value ----------------------------------------------------------------------

UZoomValue::UZoomValue(double minZoom, int32_t maxZoom)
    : UIntValue(0, UScale::kZoomValueRange), minZoom_(minZoom), maxZoom_(double(maxZoom))
{
    // The position starts where the first zoom lies (within the range), so that a slider
    // over a value set to that zoom shows it rather than the range's start.
    const double first = zoom_;
    // A zoom below the range keeps setZoom from returning early, so the position is computed.
    zoom_ = minZoom_ - 1.0;
    setZoom(first);
}

void UZoomValue::setZoom(double zoom)
{
    const double z = std::min(std::max(zoom, minZoom_), maxZoom_);
    if (z == zoom_)
        return;
    zoom_ = z;
    const double span = maxZoom_ - minZoom_;
    const double t = span != 0 ? std::sqrt((zoom_ - minZoom_) / span) : 0.0;
    // Set directly, because setValue would recompute the zoom from the truncated position. With
    // limits 1 to 10, zoom 3.25 gives sqrt(2.25 / 9) = 0.5 and position 5000.
    value_ = min_ + truncToInt(t * (double(max_) - min_));
    changed(kHintChanged);
}

void UZoomValue::setValue(int32_t value)
{
    const int32_t w = limit(value);
    if (w == value_)
        return;
    value_ = w;
    const double range = double(max_) - min_;
    const double t = range != 0 ? (w - min_) / range : 0.0;
    // The way back from setZoom: position 5000 between limits 1 and 10 gives 1 + 9 * 0.25 = 3.25.
    zoom_ = minZoom_ + (maxZoom_ - minZoom_) * t * t;
    changed(kHintChanged);
}

void registerScaleClasses()
{
    registerClass<UScale>(FShared::classRecord(), &createDefaultInstance<UScale>);
    registerClass<UZoomValue>(UIntValue::classRecord(), &createDefaultInstance<UZoomValue>);
}

} // namespace lumetra
