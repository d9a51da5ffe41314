/*
 * Runs a mouse drag as a polling loop: track calls nextPass until the button is up, and apply then
 * turns the result into a selection or an action. A drag starts in state 1 and closes with one
 * step in state 3 at the last position used. The selection and the line report their steps through
 * update, while the direct manipulator calls the view's manipulate itself. Bands and text labels
 * are taken away before the content scrolls and put back afterwards.
 */
#include "framework/editors/GManipulator.h"

#include <algorithm>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/EditorDrawing.h"
#include "framework/editors/GViewer.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/URubberBand.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

int32_t sendActionToView(CmObject* receiver, CmObject* action)
{
    if (!receiver || !action)
        return 0;
    FMessage* message = new FMessage(uint32_t(kActionPerform));
    message->setObject("Action", action, 0);
    const int32_t answer = offerMessage(receiver, message);
    message->release();
    return answer;
}

// --- Hooks ---------------------------------------------------------------------------------

void GManipulationHook::onStep(GManipulator*, const UPoint&) {}

GStringFeedbackManipHook::GStringFeedbackManipHook(GFeedbackTextProvider* provider) : provider_(provider) {}

void GStringFeedbackManipHook::onStep(GManipulator* manipulator, const UPoint& point)
{
    GViewer* view = manipulator ? manipulator->getView() : nullptr;
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window)
        return;
    const int32_t state = manipulator->getState();
    // The old label goes, and its area is repainted, before the new one is drawn, since the two
    // may overlap.
    if ((state == GManipulator::kDragging || state == GManipulator::kEnding) && !label_.isEmpty()) {
        window->invalidate(label_);
        window->handleUpdateEvent();
        label_ = URect();
    }
    if (state == GManipulator::kEnding)
        return;
    CmStr text;
    if (!provider_ || !provider_->getText(view, point, text) || text.isEmpty()) {
        label_ = URect();
        return;
    }
    UPoint at = point;
    // The label is drawn in the window, not in the view, so the point is converted first. The
    // offset then moves it: window point (100, 50) becomes (115, 52).
    view->localToWindow(at);
    at.x += kOffsetX;
    at.y += kOffsetY;
    UDrawPort port(window);
    port.setFont(feedbackFont(*view));
    const URect box = placeFeedbackLabel(port, text.text(), at, kMargin);
    label_ = box;
    drawFeedbackLabel(port, box, text.text(), feedbackFont(*view));
}

// --- GManipulator --------------------------------------------------------------------------

GManipulator::GManipulator() = default;

GManipulator::GManipulator(GViewer* view, const UPoint& point, uintptr_t context)
    : view_(view), context_(context), start_(point), state_(kStarting), options_(kBracketed)
{
}

GManipulator::GManipulator(const GManipulator& other)
    : FShared(other), attributes_(other.attributes_), view_(other.view_), handler_(other.handler_),
      context_(other.context_), start_(other.start_), state_(other.state_), options_(other.options_)
{
    // Each copy needs its own clones because the destructor deletes the hooks. The handler is
    // shared.
    for (GManipulationHook* hook : other.hooks_)
        hooks_.push_back(static_cast<GManipulationHook*>(hook->clone()));
}

GManipulator::~GManipulator()
{
    for (GManipulationHook* hook : hooks_)
        delete hook;
}

bool GManipulator::apply() { return handler_ && handler_->apply(this); }

void GManipulator::addHook(GManipulationHook* hook)
{
    if (hook)
        hooks_.push_back(hook);
}

GManipulationHook* GManipulator::getHook(int32_t index) const
{
    return index >= 0 && index < countHooks() ? hooks_[size_t(index)] : nullptr;
}

void GManipulator::update(const UPoint& point, int32_t state, bool tellView)
{
    state_ = state;
    // The view goes first, so a label is drawn after whatever the view does for this step. A hook
    // must not add hooks from onStep, since that could reallocate the vector being walked.
    if (tellView && view_)
        view_->onManipulation(this, point);
    for (GManipulationHook* hook : hooks_)
        hook->onStep(this, point);
}

void GManipulator::updateFeedback(bool show, const UPoint& point)
{
    const int32_t before = state_;
    state_ = show ? kDragging : kEnding;
    for (GManipulationHook* hook : hooks_)
        if (hook->isA("GStringFeedbackManipHook"))
            hook->onStep(this, point);
    state_ = before;
}

bool GManipulator::nextPass(UPoint& mouse) const
{
    UController* controller = UController::getController();
    // The tests run left to right: updates are processed only while a button is down, and the
    // mouse is written only when the loop goes on. After a false answer the caller still has its
    // last position.
    if (!view_ || !controller || view_->getMouseButtons() == 0 || !controller->processUpdates())
        return false;
    view_->getMousePosition(mouse);
    return true;
}

// --- GNullManipulator ----------------------------------------------------------------------

GNullManipulator::GNullManipulator(bool answer)
{
    // The answer is kept in the state, which apply reads, so a later setState or update would
    // change it.
    setState(answer ? 1 : 0);
    setOptions(0);
}

// --- GDirectManipulator --------------------------------------------------------------------

GDirectManipulator::GDirectManipulator(GViewer* view, const UPoint& point, uint32_t flags, CmObject* item)
    : GManipulator(view, point, 0), item_(item), flags_(flags)
{
}

bool GDirectManipulator::track()
{
    GViewer* view = getView();
    if (!view)
        return true;
    UController* controller = UController::getController();
    // Command held at the press lets the axis change on every pass. Pressed later, it keeps the
    // axis chosen at that pass until it is released.
    const bool freeRunning =
        (flags_ & kAxisLock) && controller && (controller->getModifiers() & UKeyCode::kCommand);
    enum Axis { kNone, kHorizontalAxis, kVerticalAxis } axis = kNone;
    // The offset is added to the start and to each mouse position alike, so it does not alter the
    // distance moved. A start of (50, 50) with offset (-10, 0) begins at (40, 50).
    const UPoint origin(getStartPoint().x + offset_.x, getStartPoint().y + offset_.y);
    UPoint last = origin;
    if (flags_ & kSnap)
        view->snapPoint(last, this);
    URect visible;
    view->getVisibleRect(visible);
    view->manipulate(this, last);
    setState(kDragging);
    bool scrolling = true;
    UPoint mouse;
    while (nextPass(mouse)) {
        UPoint current(mouse.x + offset_.x, mouse.y + offset_.y);
        if (flags_ & kSnap)
            view->snapPoint(current, this);
        if (flags_ & kAxisLock) {
            const bool command = controller->getModifiers() & UKeyCode::kCommand;
            // The larger distance from the origin wins and a tie goes to vertical: 30 across and
            // 12 down holds y at the origin and leaves x free.
            auto choose = [&] {
                return std::abs(current.x - origin.x) > std::abs(current.y - origin.y) ? kHorizontalAxis
                                                                                        : kVerticalAxis;
            };
            if (freeRunning || (command && axis == kNone))
                axis = choose();
            else if (!command)
                axis = kNone;
            if (axis == kHorizontalAxis)
                current.y = origin.y;
            else if (axis == kVerticalAxis)
                current.x = origin.x;
        }
        // A scroll that fails is not tried again until a changed point resets the flag. After a
        // successful one the visible rectangle is read again, because the limits below use it.
        if ((flags_ & kAutoScroll) && scrolling && !current.isInside(visible)) {
            updateFeedback(false, current);
            if (view->scrollPointIntoView(current))
                view->getVisibleRect(visible);
            else
                scrolling = false;
            updateFeedback(true, current);
        }
        // Clamped last, so the point stays in the visible part unless its direction is free: with
        // a right edge of 400, an x of 430 becomes 400.
        if (!(flags_ & kFreeHorizontal))
            current.x = std::max(visible.left, std::min(current.x, visible.right));
        if (!(flags_ & kFreeVertical))
            current.y = std::max(visible.top, std::min(current.y, visible.bottom));
        if (current != last) {
            view->manipulate(this, current);
            last = current;
            scrolling = true;
        }
    }
    setState(kEnding);
    view->manipulate(this, last);
    return true;
}

// --- GSelectManipulator --------------------------------------------------------------------

GSelectManipulator::GSelectManipulator(GViewer* view, const UPoint& point, uintptr_t context)
    : GManipulator(view, point, context)
{
    // A press at (100, 40) starts the band as (100, 40, 105, 45), so a click without a drag begins
    // with a small area, not an empty one.
    if (view)
        band_ = new URubberBand(view, URect(point.x, point.y, point.x + 5, point.y + 5), point, kBandFlags);
}

GSelectManipulator::GSelectManipulator(const GSelectManipulator& other) : GManipulator(other)
{
    // The copy builds its own band from the current rectangle, as each destructor releases one.
    if (other.band_) {
        URect rect;
        other.band_->getRect(rect);
        band_ = new URubberBand(getView(), rect, getStartPoint(), kBandFlags);
    }
}

GSelectManipulator::~GSelectManipulator()
{
    if (band_)
        band_->release();
}

void GSelectManipulator::getRect(URect& rect) const
{
    rect = URect();
    if (band_)
        band_->getRect(rect);
}

bool GSelectManipulator::track()
{
    GViewer* view = getView();
    if (!band_ || !view)
        return false;
    URect visible;
    view->getVisibleRect(visible);
    band_->draw();
    update(getStartPoint(), kStarting, true);
    UPoint mouse = getStartPoint();
    while (nextPass(mouse)) {
        if (!mouse.isInside(visible)) {
            band_->erase();
            if (view->scrollPointIntoView(mouse))
                view->getVisibleRect(visible);
            band_->draw();
        }
        band_->trackTo(mouse);
        update(mouse, kDragging, true);
    }
    band_->erase();
    update(mouse, kEnding, true);
    return true;
}

bool GSelectManipulator::apply()
{
    if (GManipulator::apply())
        return true;
    GViewer* view = getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return false;
    URect rect;
    getRect(rect);
    CmLinkedList found;
    view->collectObjectsInRect(rect, found);
    // Finding nothing leaves the selection untouched and answers false. Otherwise the objects join
    // what is already selected, as nothing is cleared here, and a single one is also reported to
    // the view as hit.
    const int32_t count = found.getCount();
    if (count == 0)
        return false;
    selection->addAll(found);
    if (count == 1)
        view->objectHit(found.at(0));
    view->showSelection(selection);
    return true;
}

// --- GLineManipulator ----------------------------------------------------------------------

GLineManipulator::GLineManipulator(GViewer* view, const UPoint& point) : GManipulator(view, point, 0), end_(point) {}

// Ordered by x, whatever the drag direction: a press at (80, 10) released at (20, 50) starts at
// (20, 50) and ends at (80, 10).
UPoint GLineManipulator::getStart() const { return end_.x < getStartPoint().x ? end_ : getStartPoint(); }

UPoint GLineManipulator::getEnd() const { return end_.x < getStartPoint().x ? getStartPoint() : end_; }

bool GLineManipulator::track()
{
    GViewer* view = getView();
    if (!view)
        return false;
    update(getStartPoint(), kStarting, true);
    auto* band = new URubberBand(view, URect(end_.x, end_.y, end_.x + 2, end_.y + 2), UPoint(), URubberBand::kLine);
    band->draw();
    URect visible;
    view->getVisibleRect(visible);
    UController* controller = UController::getController();
    bool first = true;
    while (controller) {
        UPoint mouse;
        // The first pass skips the button test, so even a very short click reads the mouse once
        // and gives one step in state 2.
        if (first) {
            view->getMousePosition(mouse);
            first = false;
        } else if (!nextPass(mouse)) {
            break;
        }
        end_ = UPoint(mouse.x + offset_.x, mouse.y + offset_.y);
        if (!end_.isInside(visible)) {
            band->erase();
            if (view->scrollPointIntoView(end_))
                view->getVisibleRect(visible);
            band->trackTo(end_);
        }
        end_.bound(visible);
        // The limit is applied after the visible part and so has the last word. One positive side
        // is enough to switch it on.
        if (limit_.getWidth() > 0 || limit_.getHeight() > 0)
            end_.bound(limit_);
        band->trackTo(end_);
        update(end_, kDragging, true);
    }
    band->erase();
    band->release();
    update(end_, kEnding, true);
    return true;
}

bool GLineManipulator::apply()
{
    if (GManipulator::apply())
        return true;
    const UPoint start = getStart(), end = getEnd();
    if (start == end)
        return true;
    UPoint startCopy = start, endCopy = end;
    auto* action = new GAction("Edit", "LineManipulation");
    action->addAttribute("Start", &startCopy, false);
    action->addAttribute("End", &endCopy, false);
    sendActionToView(getView(), action);
    // The points are locals of this call, so the attributes come out before it ends. A receiver
    // that keeps the action must read them while it handles the message.
    action->removeAttribute("Start");
    action->removeAttribute("End");
    action->release();
    return true;
}

} // namespace lumetra
