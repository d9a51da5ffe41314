/*
 * Runs an edge-resize drag from the press to the action the viewer receives. track() builds the
 * rubber bands, then on each pass works out the moving coordinate, stores it raw in newSize_, and
 * snaps and limits it for the bands. apply() belongs after that: it compares newSize_ with
 * oldSize_ and, when they differ, packs both with the options into one action. bands_ and
 * distances_ are parallel, so they are filled and cleared together. The pool's modifier group is
 * read again at each snapping query.
 */
#include "framework/editors/GSizeManipulator.h"

#include <cstdlib>
#include <string_view>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/URubberBand.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// A limit of at least one pixel in either direction bounds the dragged edge.
bool hasExtent(const URect& r) { return r.getWidth() > 0 || r.getHeight() > 0; }

} // namespace

bool GSizeManipulator::fileModifierGroup()
{
    GEditModifierPool& pool = GEditModifierPool::getGlobal();
    GEditModifiers* group = pool.findGroup(GSizeManipulator::kModifierGroup);
    if (!group) {
        group = new GEditModifiers(GSizeManipulator::kModifierGroup);
        group->addEntry(GSizeManipulator::kDisableSnapping, 4);
        pool.addGroup(group);
    } else if (group->getEntry(GSizeManipulator::kDisableSnapping) == 0) {
        // getEntry() gives 0 both for a missing entry and for one whose bits are 0. The names tell
        // the two apart, so an entry deliberately set to 0 stays as it is and is not added twice.
        bool present = false;
        for (int32_t i = 0; i < group->getCount(); ++i)
            present = present || std::string_view(group->getEntryName(i)) == GSizeManipulator::kDisableSnapping;
        if (!present)
            group->addEntry(GSizeManipulator::kDisableSnapping, 4);
    }
    return true;
}

// A limit with neither width nor height means no limit. newSize_ gets no value here; track() takes
// it from the first band.
GSizeManipulator::GSizeManipulator(GViewer* view, const UPoint& point, uint32_t flags, const URect& oldSize,
                                   const URect& limit, CmObject* object)
    : GManipulator(view, point, 0), flags_(flags), anchor_(point), oldSize_(oldSize), limit_(limit), object_(object)
{
    bands_.reserve(5);
}

// The copy gets bands of its own, at the rectangles the source's bands have now, because each
// manipulator releases its own bands. distances_ is copied in the same order, so the indexes still
// match. The object pointers are copied without a retain.
GSizeManipulator::GSizeManipulator(const GSizeManipulator& other)
    : GManipulator(other), distances_(other.distances_), flags_(other.flags_), offset_(other.offset_),
      anchor_(other.anchor_), oldSize_(other.oldSize_), newSize_(other.newSize_), limit_(other.limit_),
      object_(other.object_), additional_(other.additional_)
{
    for (URubberBand* band : other.bands_) {
        URect rect;
        band->getRect(rect);
        bands_.push_back(new URubberBand(getView(), rect, anchor_, band->getFlags()));
    }
}

GSizeManipulator::~GSizeManipulator() { releaseBands(); }

void GSizeManipulator::releaseBands()
{
    for (URubberBand* band : bands_)
        band->release();
    bands_.clear();
    distances_.clear();
}

URubberBand* GSizeManipulator::getBand(int32_t index) const
{
    return index >= 0 && index < countBands() ? bands_[size_t(index)] : nullptr;
}

// Null is ignored. The pointer is stored without a retain, so the object has to outlive the call
// of apply() that lists it.
void GSizeManipulator::addObject(CmObject* object)
{
    if (object)
        additional_.push_back(object);
}

// kNeverSnap wins over the keys. Otherwise one shared bit is enough to stop snapping: with an
// entry of 4 and modifiers of 6, 6 & 4 is 4 and the result is false. A missing group or
// controller, or an entry of 0, leaves snapping on.
bool GSizeManipulator::isSnapping() const
{
    if (flags_ & kNeverSnap)
        return false;
    const GEditModifiers* group = GEditModifierPool::getGlobal().findGroup(kModifierGroup);
    if (!group)
        return true;
    const uint32_t bits = uint32_t(group->getEntry(kDisableSnapping));
    UController* controller = UController::getController();
    return !(bits && controller && (controller->getModifiers() & bits));
}

// When several edge flags are set the first in the order left, right, top, bottom wins.
// makeBands() and track() test in the same order, so all of them agree on the edge.
int16_t GSizeManipulator::bandFlags() const
{
    if (flags_ & kLeftEdge)
        return URubberBand::kLeft;
    if (flags_ & kRightEdge)
        return URubberBand::kRight;
    if (flags_ & kTopEdge)
        return URubberBand::kTop;
    if (flags_ & kBottomEdge)
        return URubberBand::kBottom;
    return 0;
}

// Replaces the bands of an earlier run. Without kSizeSelection there is one band at oldSize_; with
// it there is one for each selected object the view has a rectangle for.
void GSizeManipulator::makeBands()
{
    releaseBands();
    GViewer* view = getView();
    const int16_t flags = bandFlags();
    auto add = [&](const URect& rect, int32_t distance) {
        bands_.push_back(new URubberBand(view, rect, anchor_, flags));
        distances_.push_back(distance);
    };
    if (!(flags_ & kSizeSelection)) {
        add(oldSize_, 0);
        return;
    }
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return;
    // The grabbed object goes first because track() reads newSize_ from band 0 and moves that band
    // with a distance of 0.
    if (object_)
        add(oldSize_, 0);
    CmIterator* it = selection->newIterator();
    while (CmObject* object = it ? it->next() : nullptr) {
        URect rect;
        if (object == object_ || !view->getObjectRect(object, rect))
            continue;
        // Keeps the objects' edges apart by the same amount during the drag. With the old left
        // edge at 100 and this object's at 140 the distance is 40, so dragging the edge to 90 puts
        // this band's edge at 130.
        int32_t distance = 0;
        if (flags_ & kLeftEdge)
            distance = rect.left - oldSize_.left;
        else if (flags_ & kRightEdge)
            distance = rect.right - oldSize_.right;
        else if (flags_ & kTopEdge)
            distance = rect.top - oldSize_.top;
        else if (flags_ & kBottomEdge)
            distance = rect.bottom - oldSize_.bottom;
        add(rect, distance);
    }
    delete it;
}

void GSizeManipulator::drawBands()
{
    for (URubberBand* band : bands_)
        band->draw();
}

void GSizeManipulator::eraseBands()
{
    for (URubberBand* band : bands_)
        band->erase();
}

// Returns false without a view, or when the drag ends outside the cancel range. Feedback and bands
// are taken off before the view scrolls and put back afterwards, as they are drawn over its
// content.
bool GSizeManipulator::track()
{
    GViewer* view = getView();
    if (!view)
        return false;
    // The bands are built with anchor_, so the offset has to be added before makeBands().
    anchor_ = UPoint(anchor_.x + offset_.x, anchor_.y + offset_.y);
    makeBands();
    if (!bands_.empty())
        bands_[0]->getRect(newSize_);
    URect visible;
    view->getVisibleRect(visible);
    drawBands();
    const UPoint& start = getStartPoint();
    UPoint current(start.x + offset_.x, start.y + offset_.y);
    UPoint last = current;
    update(current, kStarting, true);
    bool scrolling = true;
    bool inside = true;
    const bool horizontal = isHorizontal(), vertical = isVertical();
    UPoint mouse;
    while (nextPass(mouse)) {
        current = UPoint(mouse.x + offset_.x, mouse.y + offset_.y);
        // Only the distance across the drag direction counts. In a horizontal resize with
        // oldSize_.bottom at 200, y = 250 is still inside and 251 is out. While outside, the pass
        // ends here, so newSize_ keeps its last value.
        if (flags_ & kCancelOutside) {
            bool out = false;
            if (horizontal)
                out = current.y > oldSize_.bottom + kCancelDistance || current.y < oldSize_.top - kCancelDistance;
            else if (vertical)
                out = current.x > oldSize_.right + kCancelDistance || current.x < oldSize_.left - kCancelDistance;
            if (out && inside) {
                updateFeedback(false, current);
                eraseBands();
            } else if (!out && !inside) {
                // A last point that differs from the current one makes the bands redraw on return,
                // even where the pointer left.
                last = UPoint(-1, -1);
            }
            inside = !out;
            if (out)
                continue;
        }
        // Pins the other axis to the start, so movement across the drag direction neither scrolls
        // the view nor counts as a change.
        if (horizontal)
            current.y = start.y;
        else if (vertical)
            current.x = start.x;
        const URect probe(current.x - kScrollProbe, current.y - kScrollProbe, current.x + kScrollProbe,
                          current.y + kScrollProbe);
        if (scrolling && !visible.contains(probe)) {
            updateFeedback(false, current);
            eraseBands();
            // A view that cannot scroll further is not asked again until the point changes, which
            // sets scrolling back to true.
            if (view->scrollRectIntoView(probe))
                view->getVisibleRect(visible);
            else
                scrolling = false;
            drawBands();
            updateFeedback(true, current);
        }
        // The new size keeps the raw edge; the bands show it snapped and limited.
        if (flags_ & kLeftEdge)
            newSize_.left = current.x;
        else if (flags_ & kRightEdge)
            newSize_.right = current.x;
        else if (flags_ & kTopEdge)
            newSize_.top = current.y;
        else if (flags_ & kBottomEdge)
            newSize_.bottom = current.y;
        // A reference into current: snapping and limiting write through it, so the bands and
        // update() get the adjusted point.
        int32_t& moving = vertical ? current.y : current.x;
        if (isSnapping()) {
            UPoint snapped = current;
            view->snapPoint(snapped, this);
            moving = vertical ? snapped.y : snapped.x;
        }
        // Limiting follows snapping, so a snap cannot carry the edge past the limit: with a high
        // of 500, a point snapped to 512 comes back to 500.
        if (hasExtent(limit_)) {
            const int32_t low = vertical ? limit_.top : limit_.left;
            const int32_t high = vertical ? limit_.bottom : limit_.right;
            if (moving > high)
                moving = high;
            if (moving < low)
                moving = low;
        }
        if (current != last) {
            scrolling = true;
            {
                // The inner block ends the port's life before update() runs.
                UDrawPort port(view);
                eraseBands();
                updateFeedback(false, current);
                for (size_t i = 0; i < bands_.size(); ++i) {
                    const int32_t d = i == 0 ? 0 : distances_[i];
                    bands_[i]->trackTo(vertical ? UPoint(current.x, current.y + d) : UPoint(current.x + d, current.y));
                }
            }
            update(current, kDragging, true);
            last = current;
        }
    }
    eraseBands();
    update(current, kEnding, true);
    return inside;
}

// A base class that handles the release ends it here. An unchanged rectangle sends nothing and
// returns false.
bool GSizeManipulator::apply()
{
    if (GManipulator::apply())
        return true;
    if (newSize_ == oldSize_)
        return false;
    auto* action = new GAction("Edit", "Size");
    action->addAttribute("NewSize", new URect(newSize_), true);
    action->addAttribute("OldSize", new URect(oldSize_), true);
    if (flags_ & kAlternative)
        action->addIntAttribute("Alternative", 1);
    // Asks for the keys held now, at the release, not those held during the drag.
    if (!isSnapping())
        action->addIntAttribute("No Snapping", 1);
    if (object_)
        action->addAttribute("Object", object_, false);
    CmLinkedList additional;
    for (CmObject* object : additional_)
        additional.add(object);
    if (!additional.isEmpty())
        action->addAttribute("Additional Objects", &additional, false);
    if (flags_ & kSizeSelection)
        action->addIntAttribute("SizeSelection", 1);
    if (hasExtent(limit_))
        action->addAttribute("MaxSize", new URect(limit_), true);
    sendActionToView(getView(), action);
    // The list lives on this function's stack, so it is taken off the action before anyone who
    // kept the action could reach it later.
    action->removeAttribute("Additional Objects");
    action->release();
    return true;
}

// The local static is constructed once, so repeated calls add no second hook.
void registerSizeManipulator() { static FInitializer hook(&GSizeManipulator::fileModifierGroup, "GSizeManipulator"); }

} // namespace lumetra
