/*
 * Keeps a time range and a set of rows in step for a time view and paints them as filled blocks.
 * The setters of the times write start_ and end_, then go through settle(), which works the state
 * out of both and calls changed(). That drops the cached objects first and then tells the linked
 * listeners and the base class. Links between ranges and listeners sit in one program-wide table,
 * not in the range. Pixels are not stored: they are converted from the times and the row scale on
 * request, so without a view or rows the geometry falls back to 0.
 */
#include "editors/timeview/PRangeSelection.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "editors/timeview/PTimeView.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

namespace {

struct Link {
    PRangeSelection* range;
    CmObject* listener;
};

// Main thread only, like every range.
std::vector<Link>& linkTable()
{
    // Allocated once and never deleted, so a range destroyed while the program shuts down can
    // still take its links out. The colours below are held the same way.
    static std::vector<Link>* table = new std::vector<Link>;
    return *table;
}

constexpr uint32_t kObjectRGB = 0x587D90;  // 88, 125, 144
constexpr uint32_t kBackRGB = 0x9DB8D2;    // 157, 184, 210
constexpr uint32_t kSampleRGB = 0x466472;  // 70, 100, 114

UColor& objectColor()
{
    static UColor* colour = new UColor(kObjectRGB);
    return *colour;
}

UColor& backColor()
{
    static UColor* colour = new UColor(kBackRGB);
    return *colour;
}

UColor& sampleColor()
{
    static UColor* colour = new UColor(kSampleRGB);
    return *colour;
}

void copyColour(UColor& into, const UColor& from)
{
    into.index = from.index;
    into.red = from.red;
    into.green = from.green;
    into.blue = from.blue;
}

int32_t truncated(double value) { return int32_t(std::trunc(value)); }

} // namespace

PRangeSelection::PRangeSelection(PTimeView* view, UScale* rows) : GSelection(view), rows_(rows)
{
    size_ = kEmpty;
}

// The copied flags_ may hold kObjectsValid, so the collected objects have to come along: a copy
// with the bit but an empty list would report no objects. Links stay with the original; the copy
// starts without listeners.
PRangeSelection::PRangeSelection(const PRangeSelection& other)
    : GSelection(other), flags_(other.flags_), start_(other.start_), end_(other.end_), rows_(other.rows_),
      tracks_(other.tracks_), objects_(0, kObjectGrowth)
{
    size_ = other.size_;
    objects_.addAll(other.objects_);
}

PRangeSelection::~PRangeSelection()
{
    std::vector<Link>& table = linkTable();
    // Backwards, so that an erase moves only entries already looked at. The table holds plain
    // pointers: a link left behind would attach its listener to whatever range is later made at
    // this address.
    for (size_t i = table.size(); i-- > 0;)
        if (table[i].range == this)
            table.erase(table.begin() + std::ptrdiff_t(i));
}

int32_t PRangeSelection::getFlags() const { return flags_ | (isNotifying() ? kNotifyingFlag : 0); }

// The notifying bit is taken out before the plain bits are written, as flags_ must not hold it:
// setFlag(0x3, true) switches notifying on and stores 0x2. Collecting is better switched by
// setCollectObjects, which also clears the cached list.
void PRangeSelection::setFlag(int32_t flag, bool on)
{
    if (flag & kNotifyingFlag)
        setNotifying(on);
    flag &= ~kNotifyingFlag;
    flags_ = on ? (flags_ | flag) : (flags_ & ~flag);
}

PTimeView* PRangeSelection::getView() const
{
    CmObject* owner = getOwner();
    return owner && owner->isA("PTimeView") ? static_cast<PTimeView*>(owner) : nullptr;
}

const PTimeView* PRangeSelection::pixelView(UView* view) const
{
    if (view && view->isA("PTimeView"))
        return static_cast<const PTimeView*>(view);
    return getView();
}

// --- Times ---------------------------------------------------------------------------------

void PRangeSelection::settle()
{
    // Both values at 0 mean empty, so a position exactly at 0 can't be held. Otherwise 4 .. 4 is a
    // position and 4 .. 8 a range.
    if (start_.getValue() == 0.0 && end_.getValue() == 0.0)
        size_ = kEmpty;
    else
        size_ = end_.isEqual(start_) ? kPosition : kRange;
    changed(1);
}

bool PRangeSelection::setStart(const TTime& time)
{
    start_.setTime(time);
    // The end is dragged along, not left before the start: with 4 .. 8, setStart(9) gives 9 .. 9,
    // which settle() makes a position. setEnd mirrors this, so setEnd(2) gives 2 .. 2.
    if (start_.isGreater(end_))
        end_.setTime(start_);
    settle();
    return true;
}

bool PRangeSelection::setEnd(const TTime& time)
{
    end_.setTime(time);
    if (end_.isLess(start_))
        start_.setTime(end_);
    settle();
    return true;
}

bool PRangeSelection::setRange(const TTime& a, const TTime& b)
{
    // Set in this order, so that a start later than the old end never drags it.
    const bool ordered = a.isLess(b);
    const TTime& first = ordered ? a : b;
    const TTime& second = ordered ? b : a;
    start_.setTime(first);
    end_.setTime(second);
    settle();
    return true;
}

bool PRangeSelection::extendTo(const TTime& a, const TTime& b)
{
    // An emptied range still has its old times, hence the test of the state: they must not be
    // joined in. With 4 .. 8, extending by 2 .. 6 gives 2 .. 8. An empty range takes a and b as
    // given, so a must not be later than b.
    if (size_ != kEmpty) {
        if (a.isLess(start_))
            start_.setTime(a);
        if (b.isGreater(end_))
            end_.setTime(b);
    } else {
        start_.setTime(a);
        end_.setTime(b);
    }
    settle();
    return true;
}

void PRangeSelection::copyFrom(const PRangeSelection& other)
{
    if (&other == this)
        return;
    start_.setTime(other.start_);
    end_.setTime(other.end_);
    tracks_ = other.tracks_;
    settle();
}

void PRangeSelection::copyFrom(const CmContainer& other)
{
    if (other.isA("PRangeSelection"))
        copyFrom(static_cast<const PRangeSelection&>(other));
}

void PRangeSelection::setDomain(const TTimeDomain& domain)
{
    start_.setDomain(domain);
    end_.setDomain(domain);
}

bool PRangeSelection::setPixelRange(int32_t x1, int32_t x2)
{
    const PTimeView* view = getView();
    if (!view)
        return false;
    x2 = std::min(x2, view->getWidth());
    x1 = std::max(x1, 0);
    TTime a(start_.getDomain(), 0.0), b(start_.getDomain(), 0.0);
    // A drag to the left gives x1 > x2, so the smaller pixel makes the start: 300 and 120 become
    // 120 .. 300. Both times are in the domain of start_.
    view->pixelToTime(std::min(x1, x2), a);
    view->pixelToTime(std::max(x1, x2), b);
    start_.setTime(a);
    end_.setTime(b);
    settle();
    return true;
}

bool PRangeSelection::getPixelRange(int32_t& x1, int32_t& x2) const
{
    if (size_ == kEmpty)
        return false;
    x1 = getStartPixel();
    x2 = getEndPixel();
    return true;
}

int32_t PRangeSelection::getStartPixel() const
{
    int32_t x = 0;
    if (const PTimeView* view = getView())
        view->timeToPixel(start_, x);
    return x;
}

int32_t PRangeSelection::getEndPixel() const
{
    int32_t x = 0;
    if (const PTimeView* view = getView())
        view->timeToPixel(end_, x);
    return x;
}

// --- Tracks --------------------------------------------------------------------------------

int32_t PRangeSelection::firstTrack() const
{
    // The all-tracks flag needs the row scale to give numbers here; without rows the track bits
    // answer. With the flag and 5 rows, firstTrack and lastTrack give 0 and 4 whatever bits are
    // set.
    if (rows_ && (flags_ & kAllTracks))
        return 0;
    const int32_t first = tracks_.firstSet();
    return first < 0 ? -1 : first;
}

int32_t PRangeSelection::lastTrack() const
{
    if (rows_ && (flags_ & kAllTracks))
        return rows_->getCount() - 1;
    const int32_t last = tracks_.lastSet();
    return last < 0 ? -1 : last;
}

bool PRangeSelection::includesTrack(int32_t track) const
{
    return (flags_ & kAllTracks) || tracks_.test(track);
}

void PRangeSelection::addTrack(int32_t track)
{
    if (!rows_)
        return;
    track = std::min(track, rows_->getCount() - 1);
    if (track >= 0)
        tracks_.set(track);
}

void PRangeSelection::removeTrack(int32_t track) { tracks_.clear(track); }

int32_t PRangeSelection::countTracks() const
{
    if (flags_ & kAllTracks)
        return rows_ ? rows_->getCount() : 0;
    return tracks_.countSet();
}

bool PRangeSelection::tracksContiguous() const
{
    if (flags_ & kAllTracks)
        return true;
    const int32_t first = tracks_.firstSet();
    if (first < 0)
        return true;
    // Rows 2, 3, 4: 3 set bits and 4 - 2 + 1 = 3, contiguous. Rows 2 and 4: 2 bits against 3, a
    // gap. No rows and all rows count as contiguous, which draw() relies on to fill a single
    // block.
    return tracks_.countSet() == tracks_.lastSet() - first + 1;
}

bool PRangeSelection::setTracks(int32_t first, int32_t last)
{
    tracks_.clearAll();
    first = std::max(first, 0);
    // setTracks(3, 1) selects row 3 alone, and setTracks(-2, 1) rows 0 and 1.
    last = std::max(last, first);
    // One growth to the last row, then the bits.
    tracks_.set(last);
    for (int32_t i = first; i < last; ++i)
        tracks_.set(i);
    changed(1);
    return true;
}

bool PRangeSelection::shiftTracks(int32_t delta, bool bounded)
{
    if (delta == 0)
        return true;
    const int32_t n = rows_ ? rows_->getCount() : tracks_.getSize();
    int64_t bits = n;
    if (bounded) {
        if (n < 2 || (tracks_.test(0) && delta < 0) || (tracks_.test(n - 1) && delta > 0))
            return false;
    } else {
        // Room for the rows pushed past the end: 4 rows moved by 3 need 7 bits, as row 3 goes to
        // 6. The sum is taken in 64 bits and capped, so a huge delta can't overflow.
        bits = int64_t(n) + std::abs(int64_t(delta));
    }
    CmBitSet moved(int32_t(std::min<int64_t>(bits, INT32_MAX)));
    for (int32_t i = tracks_.firstSet(); i >= 0 && i <= tracks_.lastSet(); ++i) {
        if (!tracks_.test(i))
            continue;
        const int64_t to = int64_t(i) + delta;
        if (to >= 0 && to < moved.getSize())
            moved.set(int32_t(to));
    }
    tracks_ = moved;
    changed(1);
    return true;
}

// --- Geometry ------------------------------------------------------------------------------

int32_t PRangeSelection::rowTop(int32_t row) const
{
    if (!rows_)
        return 0;
    int32_t position = 0;
    rows_->getPosition(row, position);
    // Position 15 at zoom 1.5 gives 22.5, so 22. A row's bottom is the top of the next one, so
    // neighbouring blocks share the rounded edge and leave no gap.
    return truncated(double(position) * rows_->getZoom());
}

int32_t PRangeSelection::getTopPixel(UView*) const
{
    if (rows_ && !(flags_ & kAllTracks))
        return rowTop(firstTrack());
    return 0;
}

int32_t PRangeSelection::getBottomPixel(UView* view) const
{
    if (rows_ && !(flags_ & kAllTracks))
        return rowTop(lastTrack() + 1);
    const PTimeView* shown = pixelView(view);
    return shown ? shown->getHeight() : 0;
}

bool PRangeSelection::getRect(UView* view, URect& rect) const
{
    rect = URect();
    if (size_ == kEmpty)
        return false;
    const PTimeView* shown = pixelView(view);
    if (shown) {
        shown->timeToPixel(start_, rect.left);
        shown->timeToPixel(end_, rect.right);
    }
    rect.top = getTopPixel(view);
    rect.bottom = getBottomPixel(view);
    return true;
}

// --- Objects -------------------------------------------------------------------------------

void PRangeSelection::setCollectObjects(bool on)
{
    if (on == ((flags_ & kCollectObjects) != 0))
        return;
    objects_.removeAll();
    flags_ &= ~kObjectsValid;
    flags_ = on ? (flags_ | kCollectObjects) : (flags_ & ~kCollectObjects);
}

CmArray* PRangeSelection::getObjects()
{
    if (!(flags_ & kCollectObjects))
        return nullptr;
    // Filled on first demand and kept until changed() or invalidateObjects() drops it. An empty
    // range or a missing view also leaves a valid list, with no objects in it.
    if (!(flags_ & kObjectsValid)) {
        objects_.removeAll();
        if (size_ > kEmpty)
            if (PTimeView* view = getView())
                view->collectInRangeSelection(objects_);
        flags_ |= kObjectsValid;
    }
    return &objects_;
}

void PRangeSelection::invalidateObjects()
{
    objects_.removeAll();
    flags_ &= ~kObjectsValid;
}

int32_t PRangeSelection::getCount() const
{
    CmArray* objects = const_cast<PRangeSelection*>(this)->getObjects();
    return objects ? objects->getCount() : 0;
}

void PRangeSelection::removeAll()
{
    if (size_ == kEmpty)
        return;
    // The times stay, so a later setStart or setEnd works against the old other end.
    size_ = kEmpty;
    changed(1);
}

CmIterator* PRangeSelection::newIterator() const
{
    const_cast<PRangeSelection*>(this)->getObjects();
    return objects_.newIterator();
}

// --- Changes -------------------------------------------------------------------------------

void PRangeSelection::changed(int32_t hint)
{
    // Dropped first, so a listener that asks for the objects during its update gets a fresh list.
    // kQuiet silences the linked listeners alone; the base class is told whenever the range is
    // notifying.
    invalidateObjects();
    if (!(flags_ & kQuiet)) {
        // A listener may link or unlink while it hears of the change.
        std::vector<CmObject*> listeners;
        for (const Link& link : linkTable())
            if (link.range == this)
                listeners.push_back(link.listener);
        for (CmObject* listener : listeners)
            listener->update(this, 1);
    }
    if (isNotifying())
        GSelection::changed(hint);
}

void PRangeSelection::swapContents(PRangeSelection& other)
{
    if (&other == this)
        return;
    std::swap(size_, other.size_);
    CmObject* owner = getOwner();
    setOwner(other.getOwner());
    other.setOwner(owner);
    // kObjectsValid travels with flags_, so the lists below have to change sides too. The
    // notifying switch is not in flags_ and stays with each range. Nobody is notified of the swap.
    std::swap(flags_, other.flags_);
    std::swap(start_, other.start_);
    std::swap(end_, other.end_);
    std::swap(rows_, other.rows_);
    std::swap(tracks_, other.tracks_);
    // The collected objects are a cache of what lies in the range: exchanging them
    // exchanges both caches.
    CmArray mine(0, kObjectGrowth);
    mine.addAll(objects_);
    objects_.removeAll();
    objects_.addAll(other.objects_);
    other.objects_.removeAll();
    other.objects_.addAll(mine);
}

// --- Drawing -------------------------------------------------------------------------------

void PRangeSelection::draw(UDrawDevice& port, const URect& area, const UBrush& colour, UView* view)
{
    if (!(flags_ & kShown))
        return;
    URect rect;
    if (!getRect(view, rect))
        return; // an empty range has no place to draw at
    if (rect.right == rect.left)
        rect.right = rect.left + 1;
    PTimeView* shown = const_cast<PTimeView*>(pixelView(view));
    if (shown)
        shown->setRangeSelectionRect(rect);
    if (!rect.overlaps(area))
        return;
    port.setBrush(colour);
    if (tracksContiguous()) {
        URect part;
        if (URect::intersection(rect, area, part))
            port.fillRect(part);
        return;
    }
    // Here at least two rows are set with a gap between them and kAllTracks is off, so the bits
    // alone decide which rows get a block.
    const int32_t last = lastTrack();
    for (int32_t row = firstTrack(); row >= 0 && row <= last; ++row) {
        if (!tracks_.test(row))
            continue;
        URect block(rect.left, rowTop(row), rect.right, rowTop(row + 1));
        if (URect::intersection(block, area, block))
            port.fillRect(block);
    }
}

void PRangeSelection::show()
{
    flags_ |= kShown;
    PTimeView* view = getView();
    URect rect, visible;
    if (!view || !getRect(rect))
        return;
    if (rect.right == rect.left)
        rect.right = rect.left + 1;
    view->setRangeSelectionRect(rect);
    if (view->getVisibleRect(visible) && URect::intersection(rect, visible, rect))
        view->update(rect);
}

void PRangeSelection::hide()
{
    // Cleared before the update, so that draw() paints nothing when the redraw comes.
    flags_ &= ~kShown;
    PTimeView* view = getView();
    URect rect, visible;
    if (!view || !getRect(rect))
        return;
    if (rect.right == rect.left)
        rect.right = rect.left + 1;
    if (view->getVisibleRect(visible) && URect::intersection(rect, visible, rect))
        view->update(rect);
}

// --- Links ---------------------------------------------------------------------------------

void PRangeSelection::link(PRangeSelection* range, CmObject* listener)
{
    std::vector<Link>& table = linkTable();
    // Grows by 10 at a time. The pair is stored without a check for an equal one, so a listener
    // linked twice is updated twice per change and needs two unlinks. It isn't retained and has to
    // unlink before it goes.
    if (table.size() == table.capacity())
        table.reserve(table.size() + kLinkGrowth);
    table.push_back({range, listener});
}

void PRangeSelection::unlink(PRangeSelection* range, CmObject* listener)
{
    std::vector<Link>& table = linkTable();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->range == range && it->listener == listener) {
            table.erase(it);
            return;
        }
}

void PRangeSelection::unlinkListener(CmObject* listener)
{
    std::erase_if(linkTable(), [listener](const Link& link) { return link.listener == listener; });
}

int32_t PRangeSelection::countLinks(const PRangeSelection* range)
{
    return int32_t(std::count_if(linkTable().begin(), linkTable().end(),
                                 [range](const Link& link) { return link.range == range; }));
}

// --- Colours -------------------------------------------------------------------------------

const UColor& PRangeSelection::getRangeObjectColor() { return objectColor(); }
const UColor& PRangeSelection::getRangeBackColor() { return backColor(); }
const UColor& PRangeSelection::getSampleRangeColor() { return sampleColor(); }
void PRangeSelection::setRangeObjectColor(const UColor& colour) { copyColour(objectColor(), colour); }
void PRangeSelection::setRangeBackColor(const UColor& colour) { copyColour(backColor(), colour); }

void PRangeSelection::resetColorsForTesting()
{
    objectColor() = UColor(kObjectRGB);
    backColor() = UColor(kBackRGB);
    sampleColor() = UColor(kSampleRGB);
}

} // namespace lumetra
