/*
 * Drags the start or end edge of one event, or of several together, and shows the effect on the
 * real events while the mouse moves. Each event gets a record of its original values and of its
 * edge's distance from the pressed event's edge. track() turns mouse positions into times, lets
 * preview() apply them through short-lived commands, and at the end restores the recorded values,
 * so that only the new rectangle is handed on. PSizeTextProvider supplies the text for the edge
 * position and the length.
 */
#include "editors/eventframework/PSizeEventManipulator.h"

#include <algorithm>

#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/commands/MMoveCommand.h"
#include "foundation/text/UTranslator.h"
#include "transport/TTime.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr int32_t kProbe = GSizeManipulator::kScrollProbe;

// An event without a parent node has nobody to tell, and the call does nothing.
void announce(MEvent* event)
{
    if (MDataNode* node = event->getParentNode())
        node->eventChanged(event, true);
}

double secondsOf(const TTime& t) { return t.convertInto(gSecondsDomain); }

} // namespace

PSizeEventManipulator::PSizeEventManipulator(GViewer* view, const UPoint& point, uint32_t flags,
                                             const URect& eventRect, const URect& limitRect, MEvent* event,
                                             bool useSizeCommands)
    : GSizeManipulator(view, point, flags, eventRect, limitRect, event), timeView_(dynamic_cast<MTimeView*>(view)),
      event_(event), options_(useSizeCommands ? kUseSizeCommands : 0), current_(eventRect), initial_(eventRect),
      limit_(limitRect)
{
    records_.reserve(kRecordCapacity);
    // Without a time view or a context for the event no record is made, and track() then returns
    // false at once.
    MContext* context = timeView_ && event ? timeView_->findContext(event) : nullptr;
    if (context) {
        // Must be set before addRecord(), which measures each delta from it. The pressed event
        // thus becomes the first record, with a delta of 0.
        initialEdge_ = edgeOf(event, context);
        addRecord(event, context);
    }
}

bool PSizeEventManipulator::musical() const
{
    // On a scale that is linear in bars and beats, equal distances on screen are equal musical
    // lengths, not equal seconds. Edges and deltas are then kept in PPQ.
    PTimeScale* scale = timeView_ ? timeView_->getTimeScale() : nullptr;
    return scale && scale->isBarsBeatsLinear();
}

double PSizeEventManipulator::edgeOf(MEvent* event, MContext* context) const
{
    // The result is in PPQ or seconds depending on musical(), so it may be compared only with
    // edges taken under the same scale mode.
    const double edge = sizingStart() ? context->eventStartToGlobal(event) : context->eventEndToGlobal(event);
    return musical() ? context->secondsToPPQ(edge) : edge;
}

void PSizeEventManipulator::addRecord(MEvent* event, MContext* context)
{
    // Events beyond the limit are left out without notice and do not take part in the drag.
    if (int32_t(records_.size()) >= kMostRecords)
        return;
    if (records_.size() == records_.capacity())
        records_.reserve(records_.size() + kRecordCapacity);
    // With the pressed edge at 10 and this one at 12 the delta is 2, and preview() keeps that
    // distance at every step.
    records_.push_back({event, context, event->getStart(), event->getOffset(), event->getLength(),
                        event->getPriority(), edgeOf(event, context) - initialEdge_});
}

void PSizeEventManipulator::addSizedEvent(MEvent* event)
{
    MContext* context = timeView_ && event ? timeView_->findContext(event) : nullptr;
    if (!context)
        return;
    addRecord(event, context);
    addObject(event);
}

void PSizeEventManipulator::setPriorities(int32_t live, bool top)
{
    // Only the first live records are touched, the same ones that preview() and restore() handle.
    // Passing false brings back the recorded priorities.
    for (int32_t i = 0; i < live; ++i) {
        Record& r = records_[size_t(i)];
        r.event->setPriority(top ? kTopPriority : r.priority);
        announce(r.event);
    }
}

void PSizeEventManipulator::preview(int32_t live, double t)
{
    const bool start = sizingStart();
    for (int32_t i = 0; i < live; ++i) {
        Record& r = records_[size_t(i)];
        // The time arrives in seconds, but the delta must be added in the unit it was measured in.
        // On a musical scale it goes to PPQ and back, so that an edge one beat away stays one beat
        // away across a tempo change.
        double edge = (musical() ? r.context->secondsToPPQ(t) : t) + r.delta;
        if (musical())
            edge = r.context->ppqToSeconds(edge);
        const double local = r.context->globalToLocal(edge);
        // The command receives the target edge in the context's local time, not a step from the
        // last position. isNormalSizing() chooses between the sizing commands and the ones that
        // move the start or end.
        MCommand* command = nullptr;
        if (start)
            command = isNormalSizing() ? new MSizeStartCommand(r.event, *r.context, local)
                                       : static_cast<MCommand*>(new MMoveStartCommand(r.event, *r.context, local));
        else
            command = isNormalSizing() ? new MSizeEndCommand(r.event, *r.context, local)
                                       : static_cast<MCommand*>(new MMoveEndCommand(r.event, *r.context, local));
        // Run and released on the spot. Nothing keeps the command for undo, which is why restore()
        // works from the recorded values.
        command->executeNow();
        command->release();
    }
    for (MEvent* event : additional_)
        announce(event);
}

void PSizeEventManipulator::restore(int32_t live)
{
    // Records past the live count were never previewed and need no restoring. The context's node
    // is told as well, since its range may have followed the events.
    for (int32_t i = 0; i < live; ++i) {
        Record& r = records_[size_t(i)];
        r.event->setStart(r.start);
        r.event->setOffset(r.offset);
        r.event->setLength(r.length);
        r.event->setPriority(r.priority);
        announce(r.event);
        if (MDataNode* node = r.context->getNode())
            node->changed(MDataNode::kChangedRange);
    }
}

bool PSizeEventManipulator::track()
{
    // The first record supplies the context for the whole drag, so there must be at least one.
    if (!timeView_ || records_.empty())
        return false;
    MContext* context = records_.front().context;
    MEvent* container = context->getEvent();
    PTimeScale* scale = timeView_->getTimeScale();
    if (!container || !scale)
        return false;
    // The container keeps its size during the drag; the state found comes back after.
    const bool wasFixed = container->hasFlag(MEvent::kNotResizable);
    container->setResizable(false);
    const UPoint& press = getStartPoint();
    update(press, kStarting, true);

    GSelection* selection = timeView_->getSelection();
    if ((getFlags() & kSizeSelection) && selection) {
        // The events are gathered first and recorded after the walk. The list travels through the
        // data pointer because the callback captures nothing.
        std::vector<std::pair<MEvent*, MContext*>> events;
        timeView_->forEachEvent(
            [](MEvent* e, MEditContext* c, void* data) {
                static_cast<std::vector<std::pair<MEvent*, MContext*>>*>(data)->emplace_back(e, c);
                return true;
            },
            &events);
        // The pressed event already has its record, and events that cannot be resized stay as they
        // are.
        for (auto [e, c] : events)
            if (e != event_ && c && selection->contains(e) && e->canResize())
                addRecord(e, c);
    }
    const int32_t count = int32_t(records_.size());
    // With more records than liveLimit_ only the first one follows the mouse, while exactly at the
    // limit all of them do. This bounds the work of each step.
    const int32_t live = count > liveLimit_ ? 1 : count;
    MEventOperations* operations = context->getEventOperations();
    const bool overlaps = operations && operations->deletesOverlaps();
    UController* controller = UController::getController();
    auto shiftHeld = [controller] { return controller && (controller->getModifiers() & UKeyCode::kShift); };
    // Where the operations delete overlaps, the sized events are lifted to the top priority during
    // the drag. Pressing Shift on the way goes back to the recorded priorities and letting go
    // lifts them again.
    if (overlaps)
        setPriorities(live, true);
    bool lastShift = shiftHeld();

    // The view hears every step: in edit mode with the transport stopped it shows the
    // position and locates there on release (its click-to-locate).
    URect visible;
    timeView_->getVisibleRect(visible);
    const bool start = sizingStart();
    bool left = false; // the mouse has left the press column
    bool haveTime = false;
    double t = 0.0;
    UPoint last = press;
    UPoint mouse;
    while (nextPass(mouse)) {
        // Until the mouse has left the press column nothing is previewed, so a click or a purely
        // vertical movement leaves the events alone. After that, coming back to the column counts
        // like any other position.
        if (!left && mouse.x == press.x)
            continue;
        left = true;
        if (overlaps) {
            const bool shift = shiftHeld();
            if (shift != lastShift)
                setPriorities(live, !shift);
            lastShift = shift;
        }
        int32_t x = mouse.x + getOffset().x;
        const int32_t y = press.y;
        int32_t direction = 0;
        if (x < visible.left || x >= visible.right) {
            // The feedback is taken away before the view scrolls and put back at the position
            // found afterwards.
            updateFeedback(false, UPoint(x, y));
            const URect probe(x - kProbe, y - kProbe, x + kProbe, y + kProbe);
            if (timeView_->scrollRectIntoView(probe)) {
                timeView_->getVisibleRect(visible);
            } else {
                // The view can scroll no further. The edge is pinned to the visible border, and
                // the direction notes which end of the scale to use below.
                direction = x >= visible.right ? 1 : -1;
                x = direction > 0 ? visible.right : visible.left;
            }
            updateFeedback(true, UPoint(x, y));
        }
        // This holds back only the rectangle's pixel edge. The time is kept within the limits
        // further down whether or not the option is set.
        if ((options_ & kKeepInsideLimits) && !limit_.isEmpty())
            x = std::clamp(x, limit_.left, limit_.right);
        (start ? current_.left : current_.right) = x;

        TTime time(gSecondsDomain, 0.0);
        // Past a blocked border the edge goes to the very start or end of the scale, without
        // snapping. Other positions are converted from the pixel and then snapped if that is on.
        if (direction < 0) {
            scale->getStart(time);
        } else if (direction > 0) {
            scale->getEnd(time);
        } else {
            scale->pixelToTime(x, time);
            if (isSnapAllowed() && timeView_->isSnapOn()) {
                TTime snapped(gSecondsDomain, secondsOf(time));
                timeView_->snapTime(snapped, y, this, 0);
                time = snapped;
            }
        }
        double now = secondsOf(time);
        if (!limit_.isEmpty()) {
            TTime low(gSecondsDomain, 0.0), high(gSecondsDomain, 0.0);
            scale->pixelToTime(limit_.left, low);
            scale->pixelToTime(limit_.right, high);
            // The upper bound is never taken below the lower one, because std::clamp requires them
            // in order.
            now = std::clamp(now, secondsOf(low), std::max(secondsOf(low), secondsOf(high)));
        }
        // Movements that snap to the same time cause no new preview. haveTime lets the first step
        // through even when its time is 0, the value t starts with.
        if (!haveTime || now != t) {
            t = now;
            haveTime = true;
            preview(live, t);
            if (controller)
                controller->idle();
        }
        const UPoint point(x, y);
        // Compares positions rather than times, so the view is told of movement within one snap
        // step too.
        if (point != last) {
            last = point;
            update(point, kDragging, true);
        }
    }
    // The events go back while the container is still fixed, so restoring them cannot change its
    // size. Only then does its flag return to the state found.
    restore(live);
    container->setFlag(MEvent::kNotResizable, wasFixed);
    // Only the dragged side of this rectangle has moved, the other still has its value from the
    // press.
    setNewSize(current_);
    update(last, kEnding, true);
    return true;
}

bool PSizeTextProvider::getText(GViewer* view, const UPoint& point, CmStr& text)
{
    auto* timeView = dynamic_cast<MTimeView*>(view);
    if (!timeView || !event_)
        return false;
    // Looked up at the first call that finds none and then kept, so later calls during a drag skip
    // the search.
    if (!context_)
        context_ = timeView->findContext(event_);
    PTimeScale* scale = timeView->getTimeScale();
    MEvent* container = context_ ? context_->getEvent() : nullptr;
    if (!container || !scale)
        return false;
    const TTimeDomain& display = scale->getDisplayDomain();
    const double start = context_->eventStartToGlobal(event_);
    const double end = context_->eventEndToGlobal(event_);
    CmStr edge, length;
    // track() makes the container non-resizable while it previews, so the event's own edges are
    // already the dragged ones and can be read directly. Otherwise the edge is worked out from the
    // mouse point.
    if (!container->canResize()) {
        TTimeValue value(display, false);
        value.setTime(TTime(gSecondsDomain, sizingStart_ ? start : end));
        value.getDisplayText(edge);
        MRelativeTimeValue relative(event_, context_, MRelativeTimeValue::kFromStart, false);
        relative.setDomain(display);
        relative.setTimeValue(event_->getLength());
        relative.getString(length);
    } else {
        TTime t(gSecondsDomain, 0.0);
        scale->pixelToTime(point.x, t);
        // Snapped like the drag itself, so that the text names the time the edge would take and
        // not the raw mouse time.
        TTime snapped(gSecondsDomain, secondsOf(t));
        timeView->snapTime(snapped, point.y, nullptr, 0);
        const double at = secondsOf(snapped);
        TTimeValue value(display, false);
        value.setTime(TTime(gSecondsDomain, at));
        value.getDisplayText(edge);
        // The edge that is not dragged stays. Sizing the end with the start at 4 s and the point
        // at 7 s gives a length of 3 s, and sizing the start with the end at 9 s gives 2 s.
        TDiffTimeValue difference(TTime(gSecondsDomain, sizingStart_ ? at : start),
                                  TTime(gSecondsDomain, sizingStart_ ? end : at));
        difference.setDomain(display);
        difference.getDisplayText(length);
    }
    text.format("%s (%s: %s)", edge.text(), UTranslator::instance().translate("Length"), length.text());
    return true;
}

} // namespace lumetra
