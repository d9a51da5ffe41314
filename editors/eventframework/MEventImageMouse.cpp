// The mouse half of the event image: the sizing cursor, size handles, the sizing drag, and
// creating events with the draw tool.

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GSizeManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "transport/TGTransport.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"

namespace lumetra {

namespace {

// findManipulator compares the whole modifier word with the option bit, so option plus shift does
// not draw. Shift and command are tested as single bits and work beside other keys.
constexpr uint32_t kShiftKey = 0x1;
constexpr uint32_t kOptionKey = 0x2;
constexpr uint32_t kCommandKey = 0x4;

uint32_t modifiers()
{
    UController* application = UController::getController();
    return application ? application->getModifiers() : 0;
}

// Null counts as no list, so callers need no null test of their own before using the selection.
bool isListSelection(const GSelection* selection) { return selection && selection->getKind() == GSelection::kKindList; }

bool onLockedTrack(const MEditContext* context)
{
    // No context or no track event counts as unlocked.
    const MEvent* track = context ? context->getTrackEvent() : nullptr;
    return track && track->isLocked();
}

// Left and top inclusive, right and bottom exclusive.
bool inside(const URect& r, const UPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

double columnTime(MTimeView* view, int32_t x)
{
    TTime t(gSecondsDomain, 0.0);
    view->pixelToTime(x, t);
    // The conversion gives seconds whatever domain pixelToTime leaves in t.
    return t.convertInto(gSecondsDomain);
}

PSnapper* snapperOf(MTimeView* view)
{
    CmObject* snapper = view->getSnapper();
    // Null also for a snapper of another class; callers then work without snapping.
    return snapper && snapper->isA("PSnapper") ? static_cast<PSnapper*>(snapper) : nullptr;
}

// Whether an event of any of the view's contexts starts exactly at the local position.
bool startsAt(MTimeView* view, MEditContext* only, double position)
{
    for (int32_t i = 0; i < view->countContexts(); ++i) {
        MEditContext* context = view->contextAt(i);
        // A null context filter looks through all contexts of the view.
        if (only && context != only)
            continue;
        MAccessor* events = view->createEventIterator(MAccessor::kRead, context);
        if (!events)
            continue;
        MEvent* nearest = events->findNearest(position);
        // The test is exact equality: an event at 4.0 blocks 4.0 but not 4.001. It is made before
        // the release, since the iterator is what handed out the event.
        const bool there = nearest && nearest->getStart() == position;
        events->release();
        if (there)
            return true;
    }
    return false;
}

void emptySelection(MTimeView* view)
{
    GSelection* selection = view->getSelection();
    if (!isListSelection(selection) || selection->isEmpty())
        return;
    // The selection is hidden while it still holds its members; after removeAll the view could no
    // longer tell from it what to hide.
    view->hideSelection(selection);
    selection->removeAll();
}

bool insertCreated(MTimeView* view, MEvent* event, MEditContext* context)
{
    PSnapper* snapper = snapperOf(view);
    // The insert follows the snapper's shuffle mode. The event's reference passes on with
    // insertEvent, so callers must not release the event after this call.
    MEditTransaction transaction(view->currentRoot(), nullptr, snapper && snapper->isShuffle());
    transaction.insertEvent(event, *context, true);
    return transaction.commit(tr("Create Event"));
}

// The text a create drag shows: the snapped position and the length from the start.
class CreateLengthFeedback : public GFeedbackTextProvider {
public:
    explicit CreateLengthFeedback(const TTime& start) : start_(start) {}
    bool getText(GViewer* viewer, const UPoint& point, CmStr& text) override
    {
        if (!viewer || !viewer->isA("MTimeView"))
            return false;
        auto* view = static_cast<MTimeView*>(viewer);
        PTimeScale* scale = view->getTimeScale();
        if (!scale)
            return false;
        TTime t(scale->getDomain(), 0.0);
        scale->pixelToTime(point.x, t);
        TTime start = start_;
        // The scale may count in another domain than the stored start, so a copy is converted and
        // both ends of the length share one domain.
        if (!start.getDomain().isSameDomain(t.getDomain()))
            start = TTime(t.getDomain(), start_.convertInto(t.getDomain()));
        // Only the moving end is snapped here. The position shown is that of the pointer, not the
        // start of the new event.
        view->snapTime(t, point.y, nullptr, 0);
        CmStr position, length;
        TTimeValue* positionValue = new TTimeValue(t, false);
        positionValue->getString(position);
        positionValue->release();
        TDiffTimeValue* lengthValue = new TDiffTimeValue(start, t);
        lengthValue->getString(length);
        lengthValue->release();
        char buffer[512];
        // snprintf cuts longer texts at 511 characters plus the terminator.
        std::snprintf(buffer, sizeof buffer, "%s (%s: %s)", position.text(), tr("Length"), length.text());
        text = buffer;
        return true;
    }

private:
    TTime start_;
};

} // namespace

bool MEventImage::updateCursor(const UPoint& point)
{
    if (!viewer_)
        return false;
    GTool* tool = viewer_->getTool();
    GSelection* selection = viewer_->getSelection();
    if (!tool || !(tool->getFlags() & GTool::kSelectTool) || !isListSelection(selection))
        return false;
    UController* application = UController::getController();
    // The controller takes over the reference each cursor comes with.
    auto show = [&](UCursor* cursor) {
        if (application)
            application->setCursor(cursor, viewer_);
        else if (cursor)
            cursor->release();
    };
    // In step mode the handles are passed over and the tool's own cursor shows.
    if (!viewer_->hasViewerFlag(MTimeView::kStepMode) && isOverSizeHandle(point)) {
        show(viewer_->getSelectToolOption() == 2 ? UCursor::getCursor(kStretchCursor, nullptr)
                                                 : UCursor::getThemeCursor(kSizeThemeCursor));
        return true;
    }
    // The tool's cursor is set as well, but the answer stays false, since true stands for the
    // sizing cursor alone.
    show(tool->getCursor(point));
    return false;
}

bool MEventImage::isOverSizeHandle(const UPoint& point)
{
    if (!viewer_)
        return false;
    GSelection* selection = viewer_->getSelection();
    // A missing selection does not matter, but one of another kind than a list rules the handles
    // out.
    if (selection && !isListSelection(selection))
        return false;
    MEvent* event = nullptr;
    MEditContext* context = nullptr;
    if (!viewer_->findEventAt(point, event, context) || event->isPointEvent())
        return false;
    return hitSizeHandle(context, event, point, nullptr) != 0;
}

int32_t MEventImage::hitSizeHandle(MEditContext* context, MEvent* event, const UPoint& p, URect* out)
{
    if (!viewer_ || !event || onLockedTrack(context))
        return 0;
    // With option 0 a position lock does not stop sizing; with any other option it does. A size
    // lock stops it in every case.
    const int32_t sizing = viewer_->getSelectToolOption();
    if (!event->canResize() || event->hasFlag(MEvent::kSizeLocked) ||
        (sizing != 0 && event->hasFlag(MEvent::kPositionLocked)))
        return 0;
    URect r;
    if (!viewer_->getEventRect(event, context, r))
        return 0;
    // Filled in before any handle is tested, so the rectangle can be set even when the answer is
    // 0.
    if (out)
        *out = r;
    URect v;
    viewer_->getVisibleRect(v);
    MEventImageScheme& scheme = MEventImageScheme::getScheme();
    // Neighbours are probed at half height, whatever row the pointer is in.
    const int32_t middle = r.top + (r.bottom - r.top) / 2;
    // Another event's rectangle under a probe point.
    auto neighbour = [&](const UPoint& probe, URect& rect) {
        MEvent* other = nullptr;
        MEditContext* otherContext = nullptr;
        // The event itself is no neighbour, and neither is one for which the viewer finds no
        // context.
        if (!viewer_->findEventAt(probe, other, otherContext) || other == event)
            return false;
        MEditContext* found = viewer_->findContext(other);
        return found && viewer_->getEventRect(other, found, rect);
    };
    URect h;
    if (scheme.getHandleRect(r, kStartSide, h)) {
        int32_t flags = 0;
        const int32_t width = h.getWidth();
        // A start scrolled out of view brings its handle to the visible edge. With the event's
        // left at -200, the visible left at 0 and a handle 8 wide, the handle spans 0 to 8 and a
        // hit gives 5, that is 1 plus 4.
        if (r.left < v.left) {
            h = URect(v.left, h.top, v.left + width, h.bottom);
            flags = kAwayFromEdge;
        }
        if (inside(h, p))
            return flags + 1;
        URect e;
        // Another event may lie over this one's start handle. The strip just past that event's
        // right edge then serves instead: with e.right at 100 and a width of 8, columns 102 to 107
        // hit and give 5.
        if (h.top <= p.y && p.y <= h.bottom && neighbour(UPoint(r.left + width, middle), e) &&
            e.right + 1 < p.x && p.x < e.right + width)
            return kAwayFromEdge + 1;
    }
    if (scheme.getHandleRect(r, kEndSide, h)) {
        int32_t flags = 0;
        const int32_t width = h.getWidth();
        if (v.right < r.right) {
            h = URect(v.right - width, h.top, v.right, h.bottom);
            flags = kAwayFromEdge;
        }
        if (inside(h, p))
            return flags + 2;
        URect e;
        // The mirror case for the end: with e.left at 100 and a width of 8, columns 93 to 98 hit
        // and give 6.
        if (h.top <= p.y && p.y <= h.bottom && neighbour(UPoint(r.right - MEventImageScheme::kHandleSize, middle), e) &&
            e.left - width < p.x && p.x < e.left - 1)
            return kAwayFromEdge + 2;
    }
    // Events of at most 16 pixels in either direction can also be sized at their bare edges,
    // within 2 pixels and from 8 rows above the bottom. The right edge is tested first, so an
    // event 2 pixels wide is sized at its end.
    if ((r.getWidth() <= kSmallEvent || r.getHeight() <= kSmallEvent) && p.y >= r.bottom - 8) {
        if (r.right - 2 <= p.x && p.x <= r.right)
            return 2;
        if (r.left <= p.x && p.x <= r.left + 2)
            return 1;
    }
    return 0;
}

GManipulator* MEventImage::findSizeManipulator(GTool* tool, const UPoint& point)
{
    if (!viewer_ || !tool || !(tool->getFlags() & GTool::kSelectTool))
        return nullptr;
    GSelection* selection = viewer_->getSelection();
    if (selection && !isListSelection(selection))
        return nullptr;
    MEvent* event = nullptr;
    MEditContext* context = nullptr;
    if (!viewer_->findEventAt(point, event, context) || event->isPointEvent())
        return nullptr;
    URect r;
    const int32_t hit = hitSizeHandle(context, event, point, &r);
    if (!hit)
        return nullptr;
    // Codes 1 and 5 mean the start, 2 and 6 the end; the 4 says that the click was not at the true
    // edge.
    const bool start = hit & 1;
    const bool away = hit & kAwayFromEdge;
    UPoint grab = point;
    uint32_t mode = start ? kSizeStart : kSizeEnd;
    const int32_t edge = start ? r.left : r.right;
    // A handle away from the edge acts as if the true edge had been grabbed, so the distance
    // between the two does not enter the new size.
    if (away)
        grab.x = edge;
    const int32_t sizing = viewer_->getSelectToolOption();
    if (sizing == 2)
        mode |= kSizeStretch;
    // The tool may belong to another view than the one that drew the event. The selection display
    // and the manipulator then go to that view.
    UView* toolView = tool->getView() ? tool->getView() : viewer_;
    GViewer* target = toolView->isA("GViewer") ? static_cast<GViewer*>(toolView) : viewer_;
    // The event to be sized joins the selection first, because the loop below limits the drag by
    // all selected events. Without shift the former members are dropped. Hiding comes before the
    // change and showing after it, so each acts on the members it concerns.
    if (selection && !selection->contains(event)) {
        target->hideSelection(selection);
        if (!(modifiers() & kShiftKey))
            selection->removeAll();
        selection->add(event);
        target->showSelection(selection);
    }
    // The distance from the click to the edge, taken while both are still in the viewer's
    // coordinates: an edge at 300 clicked at 296 gives 4.
    const int32_t grabOffset = away ? 0 : edge - grab.x;
    // Used as it stands unless an event supplies time limits of its own.
    URect limit(0, r.top, toolView->getWidth(), r.bottom);
    if (sizing == 1 && event->hasFlag(MEvent::kPositionLocked))
        return nullptr;
    PTimeScale* scale = viewer_->getTimeScale();
    // The pixels of an event's limits for the edge sized, in its context.
    auto limitsOf = [&](MEvent* e, MEditContext* c, int32_t& a, int32_t& b) {
        double earliestStart = 0, latestStart = 0, earliestEnd = 0, latestEnd = 0;
        // Stretching, a missing scale or an event without limits leaves a and b untouched and the
        // answer false, so the limit in force stays.
        if (sizing > 1 || !scale || !e->getSizeLimits(*c, 0, earliestStart, latestStart, earliestEnd, latestEnd))
            return false;
        scale->timeToPixel(TTime(gSecondsDomain, start ? earliestStart : earliestEnd), a);
        scale->timeToPixel(TTime(gSecondsDomain, start ? latestStart : latestEnd), b);
        return true;
    };
    int32_t a = 0, b = 0;
    if (limitsOf(event, context, a, b)) {
        limit.left = a;
        limit.right = b;
    }
    mode |= kSizeSelection;
    int32_t count = 1;
    if (selection) {
        // Limits are compared as room on either side of the edge, because one drag applies to all
        // selected events. With the edge at 300 and limits 100 to 500 there is room for 200 each
        // way. A second event with its edge at 700 and limits 650 to 1000 cuts the left room to
        // 50, and the final limit is 250 to 500.
        int32_t roomLeft = edge - limit.left, roomRight = limit.right - edge;
        CmIterator* it = selection->newIterator();
        bool refused = false;
        while (CmObject* member = it->next()) {
            if (member == event || !member->isA("MEvent"))
                continue;
            auto* other = static_cast<MEvent*>(member);
            // One selected event that may not be sized refuses the drag for the whole selection.
            if ((sizing == 1 && other->hasFlag(MEvent::kPositionLocked)) || other->hasFlag(MEvent::kSizeLocked)) {
                refused = true;
                break;
            }
            ++count;
            MEditContext* otherContext = viewer_->findContext(other);
            URect rect;
            // A member without a context in this viewer is counted but sets no limit; one on a
            // locked track refuses the drag.
            if (!otherContext || onLockedTrack(otherContext)) {
                refused = otherContext != nullptr;
                if (refused)
                    break;
                continue;
            }
            viewer_->getEventRect(other, otherContext, rect);
            if (limitsOf(other, otherContext, a, b)) {
                const int32_t otherEdge = start ? rect.left : rect.right;
                roomLeft = std::min(roomLeft, otherEdge - a);
                roomRight = std::min(roomRight, b - otherEdge);
            }
        }
        // The loop leaves by break rather than by return so that the iterator is deleted on a
        // refusal too.
        delete it;
        if (refused)
            return nullptr;
        limit.left = edge - roomLeft;
        limit.right = edge + roomRight;
    }
    // Converted only now, since the offset above needed the grab point in the viewer's
    // coordinates.
    if (toolView != viewer_) {
        viewer_->localToWindow(grab);
        toolView->windowToLocal(grab);
    }
    GSizeManipulator* manipulator = nullptr;
    // The count includes the event under the pointer: nine events are sized live, ten are not, and
    // stretching never is.
    if (count < kLiveSizingLimit && sizing <= 1) {
        manipulator = new PSizeEventManipulator(target, grab, mode, r, limit, event, sizing == 0);
    } else {
        if (toolView != viewer_ && target->isA("MTimeView"))
            static_cast<MTimeView*>(target)->getObjectRect(event, r);
        manipulator = new GSizeManipulator(target, grab, mode, r, limit, event);
    }
    if (!away)
        manipulator->setOffset(UPoint(grabOffset, 0));
    return manipulator;
}

GManipulator* MEventImage::createEventByDrawing(GTool* tool, const UPoint& point)
{
    MEditContext* context = viewer_ ? viewer_->currentContext() : nullptr;
    // With no context, or no event made below, the click goes to the tool itself. A locked track
    // answers with a GNullManipulator instead, which keeps findManipulator from going on to
    // sizing.
    if (!context)
        return tool ? tool->mouseDown(viewer_, point) : nullptr;
    if (onLockedTrack(context))
        return new GNullManipulator(false);
    MEventOperations* operations = context->getEventOperations();
    // The new event comes with a reference that every path below must either release or hand over
    // to insertCreated.
    MEvent* created = operations ? operations->createEvent(*context, (modifiers() & kCommandKey) ? 1 : 0) : nullptr;
    if (!created)
        return tool ? tool->mouseDown(viewer_, point) : nullptr;
    // Emptied only once an event exists, so a failed create leaves the selection as it was.
    emptySelection(viewer_);
    PSnapper* snapper = snapperOf(viewer_);
    GSelection* selection = viewer_->getSelection();
    // An event without a changeable length needs no drag: it is placed at the snapped click and
    // inserted at once.
    if (!created->canResize()) {
        TTime t(gSecondsDomain, columnTime(viewer_, point.x));
        if (snapper)
            snapper->snapTime(t, nullptr, 0);
        const double position = context->globalToLocal(t.convertInto(gSecondsDomain));
        // Null lets a start in any context of the view count; the resizable case below looks only
        // at the event's own context.
        if (startsAt(viewer_, nullptr, position)) {
            created->release();
            return new GNullManipulator(false);
        }
        created->setStart(position);
        if (isListSelection(selection))
            selection->add(created);
        insertCreated(viewer_, created, context); // the insert took over the reference
        return new GNullManipulator(true);
    }
    // The snap position at or left of the click; the search ends at column 0.
    int32_t x0 = point.x;
    if (snapper) {
        bool found = false;
        // A snapper may jump to the right of the click, so columns are tried leftward until one
        // snaps to the click or before it. If it snaps to the nearer of 100 and 200, a click at
        // 170 goes to 200; once x falls below 150 it goes to 100, which becomes x0. If no column
        // qualifies, the click's own is used.
        for (int32_t x = point.x; x >= 0; --x) {
            int32_t snapped = x;
            snapper->snapCoordinate(snapped, nullptr);
            if (snapped <= point.x) {
                x0 = snapped;
                found = true;
                break;
            }
        }
        if (!found)
            x0 = point.x;
    }
    TTime t(gSecondsDomain, columnTime(viewer_, x0));
    // A column is only exact to the pixel, so the time is snapped once more to reach the precise
    // position.
    if (snapper)
        snapper->snapTime(t, nullptr, 0);
    const double position = context->globalToLocal(t.convertInto(gSecondsDomain));
    if (startsAt(viewer_, context, position)) {
        created->release();
        return new GNullManipulator(false);
    }
    const URect objectRect(x0, 2, point.x, viewer_->getHeight() - 2);
    // The left limit is the start column, the right one the view's width, so the drag has room
    // only to the right of the start.
    const URect limitRect(x0, 2, viewer_->getWidth(), viewer_->getHeight());
    auto* manipulator = new GSizeManipulator(viewer_, point, kSizeEnd, objectRect, limitRect, created);
    // The length shown while dragging is measured from the snapped start.
    manipulator->addHook(new GStringFeedbackManipHook(new CreateLengthFeedback(t)));
    PTimeEditController* controller = viewer_->getTimeEditController();
    if (controller)
        controller->setSelectionSnapModifier(true);
    // The drag runs to its end inside this call, which is why the snap modifier is set just around
    // it and the new size can be read right after.
    manipulator->track();
    if (controller)
        controller->setSelectionSnapModifier(false);
    URect result;
    manipulator->getNewSize(result);
    // A drag that leaves no area makes no event, and the unused reference is dropped.
    if (result.isEmpty()) {
        created->release();
    } else {
        TTime startTime(gSecondsDomain, columnTime(viewer_, result.left));
        TTime endTime(gSecondsDomain, columnTime(viewer_, result.right));
        // The result is in pixels, so both ends are turned into times and snapped again before
        // they are stored.
        if (snapper) {
            snapper->snapTime(startTime, manipulator, 0);
            snapper->snapTime(endTime, manipulator, 0);
        }
        context->setEventStartFromGlobal(created, startTime.convertInto(gSecondsDomain));
        context->setEventEndFromGlobal(created, endTime.convertInto(gSecondsDomain));
        if (isListSelection(selection))
            selection->add(created);
        insertCreated(viewer_, created, context); // the insert took over the reference
    }
    manipulator->release();
    // The drag is already over and its manipulator released, so the caller gets a GNullManipulator
    // in its place.
    return new GNullManipulator(false);
}

// A slip of the content of the event under the point, in the enclosing time view when
// there is one.
GManipulator* MEventImage::slipAt(const UPoint& point)
{
    // The viewer is used untested here and in createBetweenLocators; findManipulator has made sure
    // of it before calling either.
    MEditContext* context = viewer_->currentContext();
    MEvent* track = context ? context->getTrackEvent() : nullptr;
    CmObject* object = viewer_->findEventAtPoint(point);
    auto* event = object && object->isA("MEvent") ? static_cast<MEvent*>(object) : nullptr;
    // A refusal is still a manipulator, not null, so a click with the slip modifier held does not
    // turn into sizing.
    if (!track || track->isLocked() || !event || event->isMuted() || event->hasFlag(MEvent::kPositionLocked) ||
        !event->getNode())
        return new GNullManipulator(false);
    if (UView* parent = viewer_->getParent(); parent && parent->isA("MTimeView")) {
        // The manipulator works in the view it is given, so the point must be in the parent's
        // coordinates when the parent is that view.
        UPoint inParent = point;
        viewer_->localToParent(inParent);
        return new PSlipEventManipulator(static_cast<MTimeView*>(parent), inParent, event);
    }
    return new PSlipEventManipulator(viewer_, point, event);
}

// A double click between the locators on a track lane makes an event spanning them.
GManipulator* MEventImage::createBetweenLocators(const UPoint& point)
{
    MEditContext* context = viewer_->currentContext();
    // Holds only where the context's event is the track itself; deeper inside an event the answer
    // is null and the caller goes on to its other choices.
    if (!context || !context->getEvent() || context->getEvent() != context->getTrackEvent())
        return nullptr;
    const double left = TGTransport::instance().getLeftLocator().convertInto(gSecondsDomain);
    const double right = TGTransport::instance().getRightLocator().convertInto(gSecondsDomain);
    const double t = columnTime(viewer_, point.x);
    UController* application = UController::getController();
    // Both locators count as inside, and equal or reversed ones are refused. With locators at 2 s
    // and 6 s a double click at 6.0 s qualifies, one at 6.1 s does not. An event already under the
    // point rules it out too.
    if (!(left < right) || t < left || t > right || viewer_->findEventAtPoint(point) || !application ||
        !application->isDoubleClick())
        return nullptr;
    MEventOperations* operations = context->getEventOperations();
    MEvent* created = operations ? operations->createEvent(*context, 0) : nullptr;
    if (!created)
        return nullptr;
    emptySelection(viewer_);
    if (GSelection* selection = viewer_->getSelection(); isListSelection(selection))
        selection->add(created);
    // The ends are the locators' own times; unlike a drawn event they are not snapped.
    context->setEventStartFromGlobal(created, left);
    context->setEventEndFromGlobal(created, right);
    insertCreated(viewer_, created, context); // the insert took over the reference
    return new GNullManipulator(true);
}

GManipulator* MEventImage::findManipulator(GTool* tool, const UPoint& point)
{
    if (!tool || !viewer_)
        return nullptr;
    const char* kind = tool->getClassName();
    // The names are compared exactly, so a tool class derived from either does not draw. The
    // select tool draws only with option as the sole modifier and over an empty spot.
    const bool draws = std::string_view(kind) == "GDrawTool" ||
                       (std::string_view(kind) == "GSelectTool" && modifiers() == kOptionKey &&
                        !viewer_->findEventAtPoint(point));
    if (draws) {
        // Null here does not end the search: it goes on to slipping and sizing below.
        if (GManipulator* manipulator = createEventByDrawing(tool, point))
            return manipulator;
    } else if (tool->isA("GSelectTool") || tool->isA("PRangeSelectTool")) {
        MTransportDeviceHook* device = MModelServices::instance().transportDevice;
        // Creating between the locators is off while recording; a missing transport device counts
        // as not recording.
        if (!device || !device->isRecordOn())
            if (GManipulator* manipulator = createBetweenLocators(point))
                return manipulator;
    }
    // Tested before sizing, so with the modifier held a size handle under the pointer is not
    // reached.
    if (std::string_view(kind) == "GSelectTool" && GSelectTool::isModifierHeld(kSlipModifier))
        return slipAt(point);
    return findSizeManipulator(tool, point);
}

} // namespace lumetra
