/*
 * Keeps the tree of views inside a window and runs layout, drawing, input and focus through it.
 * Each view has a frame in its parent's local coordinates and a client area, bounds_, inside that
 * frame; converting between coordinate systems means adding or removing these two shifts at each
 * level. Layout, drawing and clicks travel down from parent to child, while invalidation and the
 * search for a window, scheme, device or scroller travel up. The child list owns one reference to
 * each child and orders them from back to front: drawing walks it forwards and mouse handling
 * backwards.
 */
#include "ui/windows/UView.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UToolTipCollection.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Whether two rectangles share pixels (edges that only touch do not).
bool sharesArea(const URect& a, const URect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void move(UPoint& p, int32_t dx, int32_t dy)
{
    p.x += dx;
    p.y += dy;
}

UView* childAt(CmIterator& it, bool backwards) { return static_cast<UView*>(backwards ? it.previous() : it.next()); }

// Children in list order (or backwards), each held while the caller works on it, so that
// a handler that removes or releases a sibling cannot pull a view from under the walk.
class ChildWalk {
public:
    // Copies the list before any child is called, so a child added during the walk is not visited,
    // and one removed during it still is.
    ChildWalk(const CmLinkedList* children, bool backwards)
    {
        if (!children)
            return;
        std::unique_ptr<CmIterator> it(children->newIterator());
        if (backwards)
            it->last();
        while (!it->isDone()) {
            UView* child = childAt(*it, backwards);
            child->retain();
            views_.push_back(child);
        }
    }
    // A view whose other references went during the walk is destroyed here, after the last visit.
    // In a range-for the temporary walk lives until the loop ends, early returns included.
    ~ChildWalk()
    {
        for (UView* view : views_)
            view->release();
    }
    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

    std::vector<UView*>::const_iterator begin() const { return views_.begin(); }
    std::vector<UView*>::const_iterator end() const { return views_.end(); }

private:
    std::vector<UView*> views_;
};

// The children as they stand, without holding them (for walks that call nothing that
// could change the tree).
std::vector<UView*> childrenOf(const CmLinkedList* children, bool backwards)
{
    std::vector<UView*> views;
    if (!children)
        return views;
    std::unique_ptr<CmIterator> it(children->newIterator());
    if (backwards)
        it->last();
    while (!it->isDone())
        views.push_back(childAt(*it, backwards));
    return views;
}

} // namespace

// --- Construction --------------------------------------------------------------------------

UView::UView() : flags_(kResizeNotify) {}

UView::UView(const URect& frame, const char* name) : frame_(frame), flags_(kVisible | kResizeNotify), name_(name)
{
    // While the constructor runs, this call reaches UView's own version; addChild computes the
    // bounds again when the object is complete.
    updateBounds();
}

// Children, parent and devices stay behind: the copy is a lone view, and sharing the child list
// would release each child twice.
UView::UView(const UView& other)
    : FShared(other), frame_(other.frame_), bounds_(other.bounds_), flags_(other.flags_), name_(other.name_),
      toolTip_(other.toolTip_)
{
}

UView::~UView()
{
    if (children_) {
        for (UView* child : childrenOf(children_, false)) {
            // Cleared before the release, because a child that someone else still holds outlives
            // this view and must not point back to it.
            child->parent_ = nullptr;
            child->release();
        }
        delete children_;
    }
    if (drawDevice_)
        drawDevice_->release();
    if (UController* controller = UController::getController())
        controller->forgetView(this);
    UToolTipCollection::instance().viewRemoved(this);
    UIEventCollection::instance().removeView(this);
    FDependencies& table = FDependencies::getTable();
    // Derived parts are already destroyed at this point, so a receiver of hint 2 can use the
    // sender as an identity but not as its former class.
    table.notify(this, 2);
    table.removeDependent(this, nullptr);
}

void UView::setDrawDevice(UDrawDevice* device)
{
    // Retaining first keeps the device alive when the same one is set again.
    if (device)
        device->retain();
    if (drawDevice_)
        drawDevice_->release();
    drawDevice_ = device;
}

// --- Tree ----------------------------------------------------------------------------------

bool UView::addChild(UView* child)
{
    // A view lives in one child list: one that has a parent would be released twice, and
    // the view itself or an ancestor would make the tree a cycle.
    if (!child || child->parent_ || child == this || child->isAncestorOf(this))
        return false;
    if (!children_)
        children_ = new CmLinkedList; // holds the one reference it was handed, no more
    // On success the list owns the caller's reference, which the destructor releases; a refused
    // child stays the caller's. The last place is the front.
    children_->addLast(child);
    child->parent_ = this;
    child->updateBounds();
    if (isShown()) {
        child->onAttached(this);
        invalidate(child->frame_);
    }
    return true;
}

bool UView::removeChild(UView* child)
{
    if (!children_ || !child || !children_->containsIdentical(child))
        return false;
    // The child is still linked while onDetached runs, so it can reach its window.
    if (isShown()) {
        child->onDetached(this);
        invalidate(child->frame_);
    }
    // The list does not release on removal: the reference handed over in addChild goes back to the
    // caller.
    children_->removeObject(child);
    child->parent_ = nullptr;
    return true;
}

bool UView::bringChildToFront(UView* child)
{
    if (children_ && child && children_->containsIdentical(child)) {
        // Taking the child out and adding it again keeps its reference and leaves the parent link
        // untouched. No redraw is requested, and the answer is true even when nothing moved.
        children_->removeObject(child);
        children_->addLast(child);
    }
    return true;
}

bool UView::isAncestorOf(const UView* view) const
{
    for (UView* child : childrenOf(children_, false)) {
        if (child == view || child->isAncestorOf(view))
            return true;
    }
    return false;
}

CmIterator* UView::getChildIterator() const { return children_ ? children_->newIterator() : nullptr; }
int32_t UView::getChildCount() const { return children_ ? children_->getCount() : 0; }

UView* UView::getFirstChild() const
{
    return children_ && children_->getCount() ? static_cast<UView*>(children_->at(0)) : nullptr;
}

UView* UView::getLastChild() const
{
    return children_ && children_->getCount() ? static_cast<UView*>(children_->at(children_->getCount() - 1))
                                              : nullptr;
}

UView* UView::getChildAfter(const UView* child) const
{
    const std::vector<UView*> views = childrenOf(children_, false);
    const auto it = std::find(views.begin(), views.end(), child);
    return it != views.end() && it + 1 != views.end() ? *(it + 1) : nullptr;
}

void UView::getChildren(std::vector<UView*>& out) const { out = childrenOf(children_, false); }

UView* UView::getAncestorOfType(const char* className) const
{
    for (UView* view = parent_; view; view = view->parent_) {
        if (view->isTypeOf(className))
            return view;
    }
    return nullptr;
}

void UView::collectViews(const char* className, CmContainer& into)
{
    for (UView* child : childrenOf(children_, false)) {
        if (child->isA(className))
            into.add(child);
        child->collectViews(className, into);
    }
}

UView* UView::findViewAt(const UPoint& where, bool deep)
{
    // Front to back, so the topmost child wins. The deep search then stays inside that child and
    // does not try siblings behind it; with no hit the answer is this view, never null.
    for (UView* child : childrenOf(children_, true)) {
        if (!child->isShown() || !child->frame_.pointInside(where))
            continue;
        if (!deep)
            return child;
        UPoint inner = where;
        return child->findViewAt(child->parentToLocal(inner), true);
    }
    return this;
}

void UView::setName(const char* name) { name_ = name; }

// --- Edge bars -----------------------------------------------------------------------------

struct UView::Shift {
    bool vertical;
    bool towardsEnd;
    std::vector<UView*> neighbours; // nearest first
    bool anyOverlap = false;

    // Picks the views that the bar pushes: those level with it across the axis, touching edges
    // included, and beginning no earlier than the bar in the direction of the shift. The overlap
    // flag looks at every other child, also those that are not picked.
    Shift(const UView& parent, const UView* bar, int32_t direction)
        : vertical(direction & kShiftVertical), towardsEnd(direction & kShiftTowardsEnd)
    {
        const URect& b = bar->getFrame();
        for (UView* child : childrenOf(parent.children_, false)) {
            if (child == bar)
                continue;
            const URect& e = child->getFrame();
            anyOverlap = anyOverlap || e.overlaps(b);
            const bool across = vertical ? (e.left <= b.right && b.left <= e.right)
                                         : (e.top <= b.bottom && b.top <= e.bottom);
            const bool onSide = towardsEnd ? (vertical ? e.top >= b.top : e.left >= b.left)
                                           : (vertical ? e.bottom <= b.bottom : e.right <= b.right);
            if (across && onSide)
                neighbours.push_back(child);
        }
        // Nearest first matters to apply, which may drop everything beyond a stretched view; equal
        // positions keep the child order.
        std::stable_sort(neighbours.begin(), neighbours.end(), [this](const UView* x, const UView* y) {
            return towardsEnd ? leading(x->getFrame()) < leading(y->getFrame())
                              : trailing(x->getFrame()) > trailing(y->getFrame());
        });
    }

    int32_t leading(const URect& r) const { return vertical ? r.top : r.left; }
    int32_t trailing(const URect& r) const { return vertical ? r.bottom : r.right; }
    bool stretched(const UView* view) const
    {
        const uint32_t both = vertical ? (kAttachTop | kAttachBottom) : (kAttachLeft | kAttachRight);
        return (view->getFlags() & both) == both;
    }
    // The neighbours move by delta along the axis, nearest first; a stretched one changes
    // only its edge facing the bar, and those lying wholly beyond it stay.
    void apply(int32_t delta)
    {
        // An index is used because the loop erases later elements from the vector it walks.
        for (size_t i = 0; i < neighbours.size(); ++i) {
            UView* view = neighbours[i];
            const URect old = view->getFrame();
            URect r = old;
            int32_t& low = vertical ? r.top : r.left;
            int32_t& high = vertical ? r.bottom : r.right;
            // A shift of 24 towards the end turns a stretched view from 0 to 100 into 24 to 100.
            // Its far edge has not moved, so waiting views that start at 100 or later are struck
            // from the list; the comparison uses the old frame.
            if (stretched(view)) {
                (towardsEnd ? low : high) += delta;
                neighbours.erase(std::remove_if(neighbours.begin() + long(i) + 1, neighbours.end(),
                                                [&](const UView* waiting) {
                                                    const URect& w = waiting->getFrame();
                                                    return towardsEnd ? leading(w) >= trailing(old)
                                                                      : trailing(w) <= leading(old);
                                                }),
                                 neighbours.end());
            } else {
                low += delta;
                high += delta;
            }
            if (!(r == old))
                view->setFrame(r, true);
        }
    }
};

bool UView::insertChildShifting(UView* child, int32_t gap, int32_t direction)
{
    if (!child)
        return false;
    if (children_) {
        Shift shift(*this, child, direction);
        // Room is made only when the bar would lie over some child. A bar 20 high with a gap of 4
        // moves its neighbours by 24, downwards for kShiftTowardsEnd and upwards otherwise.
        if (shift.anyOverlap) {
            const URect& b = child->getFrame();
            const int32_t size = (shift.vertical ? b.getHeight() : b.getWidth()) + gap;
            shift.apply(shift.towardsEnd ? size : -size);
        }
    }
    return addChild(child);
}

bool UView::removeChildShifting(UView* child, int32_t, int32_t direction)
{
    if (!child || !children_ || !children_->containsIdentical(child))
        return false;
    Shift shift(*this, child, direction);
    if (!shift.neighbours.empty()) {
        const URect& b = child->getFrame();
        const URect& nearest = shift.neighbours.front()->getFrame();
        // The distance is read from the frames, so it includes whatever gap there is: with the bar
        // at 0 and the nearest view at 24, the neighbours move back by 24 and that view takes the
        // bar's place.
        const int32_t distance = shift.towardsEnd ? shift.leading(nearest) - shift.leading(b)
                                                  : shift.trailing(b) - shift.trailing(nearest);
        shift.apply(shift.towardsEnd ? -distance : distance);
    }
    return removeChild(child);
}

// --- Geometry ------------------------------------------------------------------------------

bool UView::containsPoint(const UPoint& where) const
{
    // The far edges are outside: with a width of 50, x runs from 0 to 49.
    return where.x >= 0 && where.x < getWidth() && where.y >= 0 && where.y < getHeight();
}

// r, in the parent's local coordinates, clipped by the client area of every ancestor and
// brought back by `back` plus the ancestors' shifts.
bool UView::clipThroughAncestors(URect r, const UPoint& back, URect& out) const
{
    int32_t dx = back.x;
    int32_t dy = back.y;
    for (const UView* a = parent_; a; a = a->parent_) {
        // At each level r goes from the ancestor's local coordinates into its frame, is clipped
        // there, and moves on into the next parent's coordinates; dx and dy add up the same shifts
        // for the way back.
        r.offset(a->bounds_.left, a->bounds_.top);
        r.intersect(a->bounds_);
        r.offset(a->frame_.left, a->frame_.top);
        dx += a->bounds_.left + a->frame_.left;
        dy += a->bounds_.top + a->frame_.top;
    }
    // For a borderless view with the frame 10,10,110,60 in a topmost parent with bounds 0,0,80,80,
    // getVisibleRect sees the clipped rectangle 10,10,80,60 come back as 0,0,70,50.
    r.offset(-dx, -dy);
    // Written even when empty: invalidate uses the rectangle without looking at the answer.
    out = r;
    return !r.isEmpty();
}

bool UView::getVisibleRect(URect& out) const
{
    // Starting from bounds_ leaves out the border, and the result is relative to the client area;
    // getVisibleFrameRect does the same for the whole frame, relative to its corner.
    URect r = bounds_;
    r.offset(frame_.left, frame_.top);
    return clipThroughAncestors(r, UPoint(frame_.left + bounds_.left, frame_.top + bounds_.top), out);
}

bool UView::getVisibleFrameRect(URect& out) const
{
    return clipThroughAncestors(frame_, UPoint(frame_.left, frame_.top), out);
}

UPoint& UView::localToParent(UPoint& p) const
{
    // The conversions change the point in place and return it for chaining, so callers that need
    // the original pass a copy.
    move(p, frame_.left + bounds_.left, frame_.top + bounds_.top);
    return p;
}

UPoint& UView::parentToLocal(UPoint& p) const
{
    move(p, -(frame_.left + bounds_.left), -(frame_.top + bounds_.top));
    return p;
}

UPoint& UView::parentToFrame(UPoint& p) const
{
    move(p, -frame_.left, -frame_.top);
    return p;
}

UPoint& UView::localToWindow(UPoint& p) const
{
    UPoint offset;
    getWindowOffset(offset);
    move(p, offset.x, offset.y);
    return p;
}

UPoint& UView::windowToLocal(UPoint& p) const
{
    UPoint offset;
    getWindowOffset(offset);
    move(p, -offset.x, -offset.y);
    return p;
}

UPoint& UView::frameToWindow(UPoint& p) const
{
    localToWindow(p);
    move(p, -bounds_.left, -bounds_.top);
    return p;
}

UPoint& UView::windowToFrame(UPoint& p) const
{
    // All conversions are pure translations, so the inverse can be had by sending the origin
    // forwards and subtracting where it lands.
    UPoint origin;
    frameToWindow(origin);
    move(p, -origin.x, -origin.y);
    return p;
}

UPoint& UView::localToGlobal(UPoint& p) const
{
    localToWindow(p);
    // The window's own frame lies in global coordinates. Without a window the result of
    // localToWindow is left as it is.
    if (UWindow* window = getWindow())
        window->localToParent(p);
    return p;
}

UPoint& UView::globalToLocal(UPoint& p) const
{
    UPoint origin;
    localToGlobal(origin);
    move(p, -origin.x, -origin.y);
    return p;
}

UPoint& UView::frameToGlobal(UPoint& p) const
{
    localToGlobal(p);
    move(p, -bounds_.left, -bounds_.top);
    return p;
}

UPoint& UView::globalToFrame(UPoint& p) const
{
    UPoint origin;
    frameToGlobal(origin);
    move(p, -origin.x, -origin.y);
    return p;
}

void UView::getWindowOffset(UPoint& offset) const
{
    // Adds to offset rather than setting it, so callers start from a zero point.
    if (parent_)
        parent_->getWindowOffset(offset);
    move(offset, frame_.left + bounds_.left, frame_.top + bounds_.top);
}

UWindow* UView::getWindow() const { return parent_ ? parent_->getWindow() : nullptr; }

UScheme* UView::getScheme() const { return parent_ ? parent_->getScheme() : UScheme::getCurrentScheme(); }
const UBrush& UView::getBackgroundColor() const
{
    static const UBrush none;
    UScheme* scheme = getScheme();
    return scheme ? scheme->getBrush(SchemeElement::kWindowBack) : none;
}
// The base class answers no at the top of the tree, so a yes has to come from an ancestor that
// overrides this.
bool UView::isInWindow() const { return parent_ && parent_->isInWindow(); }

UDrawDevice* UView::getDrawDevice(UPoint& offset) const
{
    // A recorded device comes first, then the view's own, then the parent's. The offset grows only
    // on the step to the parent, so from zero it ends as the place of this view's client area
    // within the view that supplied the device. The caller owns the reference returned.
    if (recordedDevice_) {
        recordedDevice_->retain();
        return recordedDevice_;
    }
    if (drawDevice_) {
        drawDevice_->retain();
        return drawDevice_;
    }
    if (!parent_)
        return nullptr;
    move(offset, frame_.left + bounds_.left, frame_.top + bounds_.top);
    return parent_->getDrawDevice(offset);
}

// --- Layout --------------------------------------------------------------------------------

void UView::setFrame(const URect& frame, bool invalidate)
{
    // An equal frame ends here, so neither onResized nor onMoved runs.
    if (frame == frame_)
        return;
    const URect oldBounds = bounds_;
    const URect old = frame_;
    const bool moved = frame.left != old.left || frame.top != old.top;
    if (parent_ && invalidate) {
        if (!moved) {
            // Only the two strips that changed, each widened inwards so that the moving
            // border is drawn again.
            const int32_t oldR = old.right, newR = frame.right;
            const int32_t oldB = old.bottom, newB = frame.bottom;
            // At the origin, growing 100 by 50 to 120 by 60 gives the strips 100,0,120,60 and
            // 0,50,100,60. Changing to 120 by 40 instead gives 100,0,120,40 and 0,40,100,50. The
            // strips do not overlap in either case.
            const bool together = (newR > oldR && newB > oldB) || (newR < oldR && newB < oldB);
            URect a(std::min(oldR, newR), old.top, std::max(oldR, newR),
                    together ? std::max(oldB, newB) : (newR > oldR ? newB : oldB));
            URect b(old.left, std::min(oldB, newB), std::min(oldR, newR), std::max(oldB, newB));
            if (!a.isEmpty()) {
                // Widens by the old right border plus one pixel: 1 for a view whose bounds reach
                // the frame's edge, 3 with a border of 2.
                a.left -= old.getWidth() - oldBounds.right + 1;
                parent_->invalidate(a);
            }
            if (!b.isEmpty()) {
                b.top -= old.getHeight() - oldBounds.bottom + 1;
                parent_->invalidate(b);
            }
        } else {
            parent_->invalidate(old);
            parent_->invalidate(frame);
        }
    }
    // Children are told only after frame_ and bounds_ both hold the new values. onResized also
    // follows a pure move, then with no difference in size.
    frame_ = frame;
    updateBounds();
    onResized(oldBounds);
    if (moved)
        onMoved();
}

void UView::onMoved()
{
    // The children's frames are unchanged, but their place in the window is not, so the whole
    // subtree hears of it.
    for (UView* child : ChildWalk(children_, false))
        child->onMoved();
}

void UView::onResized(const URect& oldBounds)
{
    if (!children_ || (flags_ & kNoChildResize))
        return;
    // The change is applied to the children's current frames. If this view grows from 100 to 130
    // wide, a child at 60 to 90 goes to 90 to 120 when attached only right, to 60 to 120 when
    // attached on both sides, and stays when attached only left.
    const int32_t dx = bounds_.getWidth() - oldBounds.getWidth();
    const int32_t dy = bounds_.getHeight() - oldBounds.getHeight();
    for (UView* child : ChildWalk(children_, false)) {
        const uint32_t modes = child->flags_;
        if (!(modes & kLayoutMask))
            continue;
        URect r = child->frame_;
        if (modes & kAttachRight) {
            r.right += dx;
            if (!(modes & kAttachLeft))
                r.left += dx;
        }
        if (modes & kAttachBottom) {
            r.bottom += dy;
            if (!(modes & kAttachTop))
                r.top += dy;
        }
        // A child that keeps its frame gets no onResized through setFrame; with kResizeNotify it
        // is called directly, its own bounds standing for no change.
        if (!(r == child->frame_))
            child->setFrame(r, child->isShown());
        else if (modes & kResizeNotify)
            child->onResized(child->bounds_);
    }
}

void UView::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    if (child)
        child->setFrame(frame, invalidate);
}

void UView::sizeToChildren(int32_t marginX, int32_t marginY)
{
    if (!children_ || children_->getCount() == 0)
        return;
    URect all(30000, 30000, -30000, -30000);
    for (UView* child : childrenOf(children_, false)) {
        const URect& f = child->frame_;
        all.left = std::min(all.left, f.left);
        all.top = std::min(all.top, f.top);
        all.right = std::max(all.right, f.right);
        all.bottom = std::max(all.bottom, f.bottom);
    }
    // Frames from outside (a skin) may lie anywhere in the 32-bit range: summed wide.
    auto clamped = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    URect f = frame_;
    // With the top at 10, the lowest child edge at 80, a margin of 5 and 4 pixels of border, the
    // bottom becomes 99. A negative margin leaves the axis alone.
    if (marginY >= 0)
        f.bottom = clamped(int64_t(frame_.top) + all.bottom + marginY +
                           (int64_t(frame_.getHeight()) - bounds_.getHeight()));
    if (marginX >= 0)
        f.right = clamped(int64_t(frame_.left) + all.right + marginX + (int64_t(frame_.getWidth()) - bounds_.getWidth()));
    if (f == frame_)
        return;
    if (parent_)
        parent_->setChildFrame(this, f, isShown());
    else
        setFrame(f, false);
}

void UView::updateFrame() {}

void UView::updateBounds() { bounds_ = URect(0, 0, frame_.getWidth(), frame_.getHeight()); }

// Replaces all flag bits above the low eight: 0x0305 with mode 0x0C00 becomes 0x0C05. A negative
// mode is sign-extended and so sets the upper sixteen bits as well.
void UView::setSizeMode(int16_t mode) { flags_ = (flags_ & 0xFF) | uint32_t(int32_t(mode)); }

// --- Visibility ----------------------------------------------------------------------------

bool UView::isShown() const { return (flags_ & kVisible) && parent_ && parent_->isShown(); }

bool UView::show()
{
    if (flags_ & kVisible)
        return true;
    // Set before onAttached, which passes the news only to children that count as shown, and that
    // depends on this flag.
    flags_ |= kVisible;
    if (isInWindow())
        onAttached(parent_);
    invalidateFrame();
    return true;
}

bool UView::hide()
{
    if (!(flags_ & kVisible))
        return true;
    UToolTipCollection::instance().viewRemoved(this);
    // Runs while the flag is still set, since onDetached skips children that no longer count as
    // shown.
    if (isInWindow())
        onDetached(parent_);
    flags_ &= ~kVisible;
    invalidateFrame();
    return true;
}

void UView::onAttached(UView*)
{
    for (UView* child : ChildWalk(children_, false)) {
        if (child->isShown())
            child->onAttached(this);
    }
}

void UView::onDetached(UView*)
{
    for (UView* child : ChildWalk(children_, false)) {
        if (child->isShown())
            child->onDetached(this);
    }
}

// --- Drawing -------------------------------------------------------------------------------

void UView::draw(const URect& update)
{
    if (!children_ || children_->getCount() == 0)
        return;
    UDrawPort port(this);
    for (UView* child : ChildWalk(children_, false)) {
        if (!(child->flags_ & kVisible) || !sharesArea(child->frame_, update))
            continue;
        // The update area is cut to the child and moved into its frame coordinates: 0,0,100,100
        // over a child at 80,20,140,60 becomes 0,0,20,40.
        URect area = update;
        area.intersect(child->frame_);
        area.offset(-child->frame_.left, -child->frame_.top);
        child->drawView(area);
    }
}

void UView::drawView(const URect& area)
{
    // The background covers the border too and so gets frame coordinates, while draw gets the part
    // inside the client area in local coordinates. The focus frame comes last to lie over the
    // content.
    drawBackground(area);
    URect inside = area;
    inside.intersect(bounds_);
    inside.offset(-bounds_.left, -bounds_.top);
    draw(inside);
    if (wantsFocus())
        drawFocusFrame(isFocus());
}

bool UView::drawBackground(const URect&) { return true; }

void UView::setHilite(bool hilite)
{
    if (bool(flags_ & kHilited) == hilite)
        return;
    setFlag(kHilited, hilite);
    invalidateAll();
}

void UView::setFlagged(bool flagged)
{
    if (bool(flags_ & kFlagged) == flagged)
        return;
    setFlag(kFlagged, flagged);
    invalidateAll();
}

bool UView::invalidate(const URect& area)
{
    UWindow* window = getWindow();
    if (!window)
        return false;
    URect r = area;
    URect visible;
    // Clipping comes first because both rectangles are in local coordinates; the shift to the
    // window follows.
    getVisibleRect(visible);
    r.intersect(visible);
    UPoint offset;
    getWindowOffset(offset);
    r.offset(offset);
    return window->invalidate(r);
}

void UView::validate(const URect& area)
{
    UWindow* window = getWindow();
    if (!window)
        return;
    URect r = area;
    UPoint offset;
    getWindowOffset(offset);
    r.offset(offset);
    window->validate(r);
}

bool UView::invalidateAll()
{
    URect all;
    getLocalRect(all);
    return invalidate(all);
}

void UView::invalidateFrame()
{
    // Goes through the parent because the frame includes the border, and because a hidden view
    // leaves the parent to draw what is behind it.
    if (parent_)
        parent_->invalidate(frame_);
}

bool UView::update(const URect& area)
{
    if (!isShown())
        return false;
    // In a deferred tree the area is only marked invalid, and the answer is that of invalidate.
    if (isUpdateDeferred())
        return invalidate(area);
    // Only the area is drawn: a view that paints its whole bounds leaves its neighbours
    // outside the area (which this pass does not draw again) as they were.
    UDrawPort port(this);
    port.setClipRect(area);
    port.eraseRect(area);
    draw(area);
    return true;
}

bool UView::isUpdateDeferred() const { return parent_ ? parent_->isUpdateDeferred() : true; }

void UView::redraw()
{
    URect visible;
    if (getVisibleRect(visible))
        update(visible);
}

// --- Debug dump ----------------------------------------------------------------------------

std::ostream& UView::printOn(std::ostream& out) const
{
    out << getClassName() << " - " << name_.text() << " ";
    if (flags_ & kVisible)
        out << "Visible ";
    if (flags_ & kHilited)
        out << "Hilited ";
    if (wantsFocus())
        out << "WantFocus ";
    if (children_ && children_->getCount()) {
        out << std::endl;
        children_->printOn(out);
    }
    return out;
}

// --- Mouse ---------------------------------------------------------------------------------

bool UView::onMouseDown(const UPoint& where)
{
    if (!children_ || (flags_ & kDisabled))
        return false;
    UController* controller = UController::getController();
    // A child that does not take the click passes it on to the siblings behind it.
    for (UView* child : ChildWalk(children_, true)) {
        if (!child->isShown() || (child->flags_ & kDisabled) || !child->frame_.pointInside(where))
            continue;
        UPoint inner = where;
        child->parentToLocal(inner);
        if (controller && child->wantsFocus() && controller->getClickButton() == 1 &&
            controller->getFocusView() != child) {
            // A click inside the focused field of a focusable container leaves the focus
            // on the field.
            UView* focus = controller->getFocusView();
            bool keep = false;
            // The point goes through global coordinates into the frame of the focused view,
            // because that view may lie any number of levels below child.
            if (focus && child->isAncestorOf(focus)) {
                UPoint inFocus = inner;
                child->localToGlobal(inFocus);
                focus->globalToFrame(inFocus);
                URect extent;
                focus->getFrameExtent(extent);
                keep = extent.pointInside(inFocus);
            }
            if (!keep)
                controller->setFocusView(child);
        }
        bool taken;
        // Inside the frame but outside the client area means the border, whose handler gets frame
        // coordinates.
        if (child->containsPoint(inner)) {
            taken = child->onMouseDown(inner);
        } else {
            UPoint inFrame = where;
            taken = child->onBorderMouseDown(child->parentToFrame(inFrame));
        }
        if (taken)
            return true;
    }
    return false;
}

bool UView::onMouseUp(const UPoint& where)
{
    if (!children_ || (flags_ & kDisabled))
        return false;
    for (UView* child : ChildWalk(children_, true)) {
        if (!child->isShown() || (child->flags_ & kDisabled))
            continue;
        UPoint inner = where;
        child->parentToLocal(inner);
        if (child->containsPoint(inner) && child->onMouseUp(inner))
            return true;
    }
    return false;
}

bool UView::onBorderMouseDown(const UPoint&) { return false; }
bool UView::onMouseEnter(const UPoint&) { return false; }
bool UView::onMouseMove(const UPoint&) { return false; }
bool UView::onMouseLeave(const UPoint&) { return false; }

void UView::getMousePosition(UPoint& where) const
{
    where = UPoint();
    if (UController* controller = UController::getController())
        controller->getMousePosition(where);
    globalToLocal(where);
}

int32_t UView::getMouseButtons() const
{
    UController* controller = UController::getController();
    return controller ? controller->getMouseButtons() : 0;
}

bool UView::setCursor(UCursor* cursor)
{
    // The caller's reference to the cursor is handed over in either case, so callers do not
    // release it.
    if (UController* controller = UController::getController())
        return controller->setCursor(cursor, this);
    if (cursor)
        cursor->release();
    return false;
}

// --- Keys and focus ------------------------------------------------------------------------

bool UView::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey != UKeyCode::kPageUp && key.virtualKey != UKeyCode::kPageDown)
        return false;
    // The cast yields null for a missing scroller or one without the access interface, and the key
    // is then not handled. Page up scrolls by a negative amount.
    auto* scroller = dynamic_cast<UScrollViewAccess*>(findScrollViewAncestor());
    return scroller && scroller->scrollPage(key.virtualKey == UKeyCode::kPageUp ? -2 : 2);
}

bool UView::onKeyUp(const UKeyCode&) { return false; }
bool UView::wantsFocus() const { return flags_ & kWantFocus; }
void UView::onFocusGained() {}
void UView::onFocusLost() {}

void UView::drawFocusFrame(bool focused)
{
    // The request climbs from one scroll view to the next until one overrides this; outside scroll
    // views nothing is drawn.
    if (UView* scroller = findScrollViewAncestor())
        scroller->drawFocusFrame(focused);
}

bool UView::isFocus() const
{
    UController* controller = UController::getController();
    return controller && controller->getFocusView() == this;
}

bool UView::canTakeFocus() const { return wantsFocus() && !(flags_ & kDisabled); }

// Stricter than canTakeFocus: some part must also be visible. The unused argument makes the
// signature fit Predicate.
bool UView::canFocusNow(const UView*) const
{
    URect visible;
    return wantsFocus() && (flags_ & kVisible) && !(flags_ & kDisabled) && getVisibleRect(visible);
}

UView* UView::findFirstFocusableView() const { return findFirstDescendantIf(&UView::canFocusNow, nullptr); }

// Tests descendants before the view that holds them. started is shared by all levels of the
// recursion: with children A (holding a1 and a2) and B, a forward search after a1 tests a2, then
// A, then B. If start is not in the tree, started stays false and nothing is found.
UView* UView::search(bool backwards, const UView* start, bool& started, Predicate test,
                     const UView* argument) const
{
    for (UView* child : childrenOf(children_, backwards)) {
        if (child == start) {
            started = true; // the start and its own subtree are never answers
            continue;
        }
        if (UView* found = child->search(backwards, start, started, test, argument))
            return found;
        if (started && (child->*test)(argument))
            return child;
    }
    return nullptr;
}

UView* UView::findFirstDescendantIf(Predicate test, const UView* argument) const
{
    bool started = true;
    return search(false, nullptr, started, test, argument);
}

UView* UView::findLastDescendantIf(Predicate test, const UView* argument) const
{
    bool started = true;
    return search(true, nullptr, started, test, argument);
}

UView* UView::findNextDescendantIf(const UView* start, Predicate test, const UView* argument) const
{
    bool started = false;
    return search(false, start, started, test, argument);
}

UView* UView::findDescendantBeforeIf(const UView* start, Predicate test, const UView* argument) const
{
    // Walking the lists backwards turns what follows start into what precedes it; a parent is
    // still tested after its children.
    bool started = false;
    return search(true, start, started, test, argument);
}

// --- Enabling, activation, idle, drag and drop ---------------------------------------------

void UView::setEnabled(bool enabled) { setFlag(kDisabled, !enabled); }

void UView::setControlsEnabled(bool enabled)
{
    for (UView* child : ChildWalk(children_, false)) {
        // The walk does not go into a control: its setEnabled decides for whatever is inside.
        if (child->isA("UControl"))
            child->setEnabled(enabled);
        else
            child->setControlsEnabled(enabled);
    }
}

bool UView::activate(bool active)
{
    if (!children_ || children_->getCount() == 0 || (flags_ & kDisabled))
        return false;
    for (UView* child : ChildWalk(children_, true))
        child->activate(active);
    return true;
}

bool UView::onIdle() { return false; }

void UView::enableIdle(bool idle)
{
    if (UController* controller = UController::getController())
        controller->registerIdleView(this, idle);
}

bool UView::onDragEnter(const UPoint&, UDragPack*) { return false; }
bool UView::onDragLeave(const UPoint&, UDragPack*) { return false; }
bool UView::onDragOver(const UPoint&, UDragPack*) { return true; }
bool UView::onDrop(const UPoint&, UDragPack*) { return false; }

// --- Scrolling into view -------------------------------------------------------------------

UView* UView::getScrollView() const
{
    int32_t level = 0;
    // Looks no further than three levels up; findScrollViewAncestor has no such limit.
    for (UView* view = parent_; view && level < 3; view = view->parent_, ++level) {
        if (view->isA("UScrollView"))
            return view;
    }
    return nullptr;
}

UView* UView::findScrollViewAncestor() const
{
    for (UView* view = parent_; view; view = view->parent_) {
        if (view->isA("UScrollView"))
            return view;
    }
    return nullptr;
}

bool UView::scrollRectIntoView(const URect& area)
{
    // level counts the steps to the scroller: 1 for the parent, 2 for the parent's parent.
    int32_t level = 1;
    UView* scroller = parent_;
    for (; scroller && !scroller->isA("UScrollView"); scroller = scroller->parent_)
        ++level;
    if (!scroller)
        return false;
    // Deeper views hand the area up in the parent's coordinates until a view at most two steps
    // below the scroller does the work.
    if (level > 2) {
        URect inParent = area;
        inParent.offset(frame_.left + bounds_.left, frame_.top + bounds_.top);
        return parent_->scrollRectIntoView(inParent);
    }
    auto* access = dynamic_cast<UScrollViewAccess*>(scroller);
    if (!access)
        return false;
    URect visible;
    getVisibleRect(visible);
    bool scrolled = false;
    for (int32_t axis : {UScrollViewAccess::kVertical, UScrollViewAccess::kHorizontal}) {
        const bool vertical = axis == UScrollViewAccess::kVertical;
        const int64_t vLow = vertical ? visible.top : visible.left;
        const int64_t vHigh = vertical ? visible.bottom : visible.right;
        const int64_t rLow = vertical ? area.top : area.left;
        const int64_t rHigh = vertical ? area.bottom : area.right;
        if ((vLow <= rLow && vHigh >= rHigh) || (vLow >= rLow && vHigh <= rHigh))
            continue; // already visible, or covering the whole visible extent
        int32_t position = 0;
        int32_t unit = 0;
        if (!access->getScrollPosition(axis, position, unit))
            continue;
        // Positions count in units when unit is positive, otherwise in pixels. With 100 to 200
        // visible, an area at 230 to 250 and position 10 in units of 10, the target is 100 + 50
        // pixels, hence position 15.
        const int64_t pixels = unit > 0 ? int64_t(position) * unit : position;
        // An area that starts before the visible part, or is longer than it, is aligned by its
        // start; otherwise its end is brought to the visible end.
        int64_t target = (vLow > rLow || rHigh - rLow > vHigh - vLow) ? pixels + (rLow - vLow)
                                                                      : pixels + (rHigh - vHigh);
        if (unit > 0)
            target /= unit;
        target = std::clamp<int64_t>(target, INT32_MIN, INT32_MAX);
        // Compared with the old position, so a request the scroller did not carry out does not
        // count as scrolling.
        if (access->changeScrollPosition(axis, int32_t(target)) != position)
            scrolled = true;
    }
    if (scrolled && !isUpdateDeferred()) {
        if (UController* controller = UController::getController())
            controller->processUpdates();
    }
    return scrolled;
}

bool UView::scrollPointIntoView(const UPoint& where)
{
    return scrollRectIntoView(URect(where.x, where.y, where.x, where.y));
}

// --- Registration --------------------------------------------------------------------------

namespace {

// What the drawing layer's ports ask of the views they draw for.
class PortViews final : public UDrawPortViews {
public:
    // The drawing layer reaches views through this interface. Questions that only a window can
    // answer go through a dynamic_cast, and other views get null or zero.
    UDrawDevice* getDrawDevice(const UView* view, UPoint& offset) const override
    {
        return view->getDrawDevice(offset);
    }
    bool getVisibleRect(const UView* view, URect& out) const override { return view->getVisibleRect(out); }
    bool getVisibleFrameRect(const UView* view, URect& out) const override
    {
        return view->getVisibleFrameRect(out);
    }
    URect getBounds(const UView* view) const override { return view->getBounds(); }
    UPoint getWindowOffset(const UView* view) const override
    {
        UPoint offset;
        view->getWindowOffset(offset);
        return offset;
    }
    UView* getParent(const UView* view) const override { return view ? view->getParent() : nullptr; }
    UView* getWindow(const UView* view) const override { return view ? view->getWindow() : nullptr; }
    raster::Port* getWindowPort(const UView* window) const override
    {
        const auto* w = dynamic_cast<const UWindow*>(window);
        return w ? w->getPort() : nullptr;
    }
    UPortStateCache* getWindowStateCache(const UView* window) const override
    {
        const auto* w = dynamic_cast<const UWindow*>(window);
        return w ? w->getStateCache() : nullptr;
    }
    const UBrush* getBackgroundBrush(const UView* window) const override
    {
        const auto* w = dynamic_cast<const UWindow*>(window);
        return w ? &w->getBackgroundBrush() : nullptr;
    }
    void setBackgroundBrush(const UView* window, const UBrush& brush) const override
    {
        if (auto* w = const_cast<UWindow*>(dynamic_cast<const UWindow*>(window)))
            w->setBackgroundBrush(brush);
    }
    uint32_t getWindowStyle(const UView* window) const override
    {
        const auto* w = dynamic_cast<const UWindow*>(window);
        return w ? w->getStyle() : 0;
    }
    void recordDevice(const UView* view, UDrawDevice* device) const override
    {
        if (view)
            const_cast<UView*>(view)->setRecordedDevice(device);
    }
    void forgetDevice(const UView* view, UDrawDevice* device) const override
    {
        // Only the device still on record is cleared; one recorded later stays.
        if (view && view->getRecordedDevice() == device)
            const_cast<UView*>(view)->setRecordedDevice(nullptr);
    }
    bool update(const UView* view, const URect& area) const override
    {
        return view && const_cast<UView*>(view)->update(area);
    }
    UView* getDesktopWindow() const override
    {
        UDesktop* desktop = UDesktop::getDesktop();
        return desktop ? desktop->getOverlayWindow() : nullptr;
    }
};

} // namespace

void registerViewClasses()
{
    // Static because install receives its address and the ports use it after this function has
    // returned.
    static const PortViews portViews;
    UDrawPortViews::install(&portViews);
    registerClass<UView>(FShared::classRecord(), &createDefaultInstance<UView>);
    registerClass<USubView>(CmObject::classRecord(), &createDefaultInstance<USubView>);
}

} // namespace lumetra
