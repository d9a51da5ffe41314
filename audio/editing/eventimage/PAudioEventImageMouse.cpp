// The mouse half of the audio event image: the fade, volume and crossfade
// zones, the cursor over them, the press of each tool (drags of the handles,
// the fade and crossfade editors, slipping and sizing with audition, scrubbing
// and playing from the press) and the commands the handle drags end in.

#include "audio/editing/eventimage/PAudioEventHooks.h"
#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/editing/eventimage/PAudioEventManipulators.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPlayer.h"
#include "audio/editing/MFadeCommands.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/editors/GSizeManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"
#include "model/PPreviewer.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace lumetra {

namespace {

// Turns a mouse position over an audio event into a cursor, and a press into either a drag object
// or an action that is finished on the spot. Cursor and press share the same hit tests, which take
// their pixel positions from a freshly computed fade geometry, so both agree on where a zone lies.
// Fade and crossfade drags are built with this image as their handler and come back through
// applyManipulation, which turns the final position into commands of one transaction. Scrubbing
// and playing instead loop inside the press until the button goes up. Hit tests work in the
// viewer's coordinates, while drags run in the parent time view when there is one, so the offset
// between the two is added on the way in and subtracted on the way out.
constexpr uint32_t kShiftKey = 0x1;
constexpr uint32_t kOptionKey = 0x2;
constexpr uint32_t kCommandKey = 0x4;

// The answer for which the scrub tool's cursor was last set. It is one value for the process,
// shared by every audio event image, and updateCursor sets the cursor just when the answer differs
// from it; writing it without also setting the cursor leaves the wrong cursor standing.
bool gOverSizeZone = false;

uint32_t modifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

// Compares the class name itself, so an object of a derived class does not match, unlike with isA.
// A derived scrub or speaker tool therefore takes the general path in findManipulator. Null
// matches nothing.
bool isExactly(const CmObject* object, const char* className)
{
    return object && std::strcmp(object->getClassName(), className) == 0;
}

// Seconds in project time to the view's pixel column. The result belongs to the view passed in:
// the viewer and its parent can give different columns for the same time.
int32_t xOf(const MTimeView* view, double seconds)
{
    int32_t x = 0;
    view->timeToPixel(TTime(gSecondsDomain, seconds), x);
    return x;
}

// The reverse of xOf, in seconds. A column stands for a span of time, so a time sent through xOf
// and back need not return unchanged; the code that applies drags compares columns or takes
// differences for that reason.
double timeAt(const MTimeView* view, int32_t x)
{
    TTime t(gSecondsDomain, 0.0);
    view->pixelToTime(x, t);
    return t.convertInto(gSecondsDomain);
}

bool contentOf(const URect& eventRect, URect& content)
{
    return MEventImageScheme::getScheme().getContentRect(eventRect, content);
}

bool lockedOwner(const MEditContext* context)
{
    const MEvent* owner = context ? context->getEvent() : nullptr;
    return owner && owner->isLocked();
}

bool otherLocked(const MEvent* event) { return event && event->hasFlag(MEvent::kOtherLocked); }

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }

// Edit mode with the transport stopped: a slip shows where the sync point goes.
bool showsSlipPosition()
{
    MTransportDeviceHook* device = transportDevice();
    return device && device->isEditModeOn() && device->isStopped();
}

// Takes whatever a manipulator search returned, null included, and leaves it alone unless it is a
// slip of an audio event in a time view, made while the position is to be shown. Callers can pass
// their result on without testing it first.
void addSlipPositionHook(GManipulator* manipulator)
{
    if (!manipulator || !manipulator->isA("PSlipEventManipulator") || !showsSlipPosition())
        return;
    auto* slip = static_cast<PSlipEventManipulator*>(manipulator);
    auto* audio = dynamic_cast<MAudioEvent*>(slip->getEvent());
    auto* view = dynamic_cast<MTimeView*>(slip->getView());
    if (!audio || !view)
        return;
    manipulator->addHook(new PAESlipEditModeHook(audio, view->findContext(audio), -1.0));
}

// The selected audio events but one, each with its edit context in the view.
template <class Visit>
void forOtherSelected(MTimeView* view, MEvent* except, Visit visit)
{
    GSelection* selection = view->getSelection();
    // Another kind of selection, such as a range, has no members to visit, so the drag then
    // concerns the pressed event alone.
    if (!selection || selection->getKind() != GSelection::kKindList)
        return;
    // The iterator is owned here and deleted after the loop. A return inside the visitor just
    // skips that member, which the fade code uses to leave out events with a crossfade on the
    // dragged side.
    CmIterator* it = selection->newIterator();
    while (CmObject* member = it->next()) {
        auto* audio = dynamic_cast<MAudioEvent*>(member);
        if (!audio || audio == except)
            continue;
        MEditContext* context = view->findContext(audio);
        if (context)
            visit(audio, context);
    }
    delete it;
}

// The other audio members of the event's virtual group.
std::vector<MAudioEvent*> groupMembersOf(MEvent* event, MEditContext* context)
{
    // The result is empty without a context, a root or a group, and for an event not flagged as a
    // group member, so callers loop over it without checks. The events in it are borrowed; the
    // accessor is released before returning.
    std::vector<MAudioEvent*> members;
    MRoot* root = context ? context->getRoot() : nullptr;
    if (!event || !root || !event->hasFlag(MEvent::kGroupMember))
        return members;
    MVirtualGroupEvent* group = root->findVirtualGroup(event);
    MAccessor* accessor = group ? group->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return members;
    accessor->first();
    while (MEvent* member = accessor->next())
        if (auto* audio = dynamic_cast<MAudioEvent*>(member); audio && member != event)
            members.push_back(audio);
    accessor->release();
    return members;
}

void selectOnly(GViewer* view, MEvent* event)
{
    // An event that is already selected keeps the whole selection, and that is what lets a fade
    // drag take the other selected events along. Otherwise the old selection is hidden before it
    // is emptied and the new one is shown after the event is in it, so the display follows each
    // change.
    GSelection* selection = view->getSelection();
    if (!selection || selection->contains(event))
        return;
    view->hideSelection(selection);
    selection->removeAll();
    selection->add(event);
    view->showSelection(selection);
}

// A fade of the event's curve, else the fade's default; the caller releases it.
MInterpolator* fadeCurveOf(MAudioEvent* event, bool fadeIn)
{
    // The event's own curve is retained so that the caller can release the result in the same way
    // whether it came from the event or is the default.
    MInterpolator* own = fadeIn ? event->getFadeInCurve() : event->getFadeOutCurve();
    if (own) {
        own->retain();
        return own;
    }
    return fadeIn ? MFadeIn::getDefaultCurve() : MFadeOut::getDefaultCurve();
}

} // namespace

void PAudioEventImage::resetCursorState() { gOverSizeZone = false; }

// Returns the view and writes the position of the viewer's origin in it, or (0, 0) when the viewer
// itself is used. With an origin at (0, 40), the viewer's point (10, 5) becomes (10, 45) for the
// drag. The result is null when there is no viewer.
MTimeView* PAudioEventImage::dragView(UPoint& offset) const
{
    MTimeView* viewer = getViewer();
    offset = UPoint(0, 0);
    UView* parent = viewer ? viewer->getParent() : nullptr;
    if (!parent || !parent->isA("MTimeView"))
        return viewer;
    viewer->localToParent(offset);
    return static_cast<MTimeView*>(parent);
}

int32_t PAudioEventImage::handleRowTop(float volume, const URect& eventRect, const URect& contentRect)
{
    // Volumes above 1 put the row where volume 1 does. With volume 0.5, a content rectangle from
    // 22 to 122 and an event top of 20, the volume line is at 72 and the row starts at 0.5 * 100 +
    // 44 - 20 = 74, two pixels lower, the distance between the two tops.
    const float v = std::min(volume, 1.0f);
    return int32_t((1.0f - v) * float(contentRect.bottom - contentRect.top) + 2.0f * float(contentRect.top) -
                   float(eventRect.top));
}

// The common first test for the fade and volume handles. It rejects locked and too small events
// and points off the row before it computes the geometry, which is the costlier step. The geometry
// and the top may be used just when the result is true.
bool PAudioEventImage::onHandleRow(MAudioEvent* event, const UPoint& point, const URect& eventRect,
                                   PFadeGeometry& geometry, int32_t& top)
{
    MTimeView* viewer = getViewer();
    URect content;
    if (!viewer || !event || !contentOf(eventRect, content) || otherLocked(event) || !isLargeEnough(content))
        return false;
    top = handleRowTop(event->getVolume(), eventRect, content);
    // Both ends count, so the row is kHandleReach + 1 = 8 pixels high.
    if (point.y < top || point.y > top + kHandleReach)
        return false;
    geometry.event = event;
    geometry.context = viewer->findContext(event);
    geometry.compute(viewer, content, false);
    return geometry.isValid();
}

// The fade-in handle reaches from its x to 7 pixels right of it, the fade-out handle from 7 pixels
// left of its x up to it. The grab offset is the handle's x minus the pointer's: a press at 103 on
// a handle at 100 gives -3, which the drag uses to keep that distance. Both outputs are written
// just on a hit.
bool PAudioEventImage::hitFadeHandle(MAudioEvent* event, const UPoint& point, const URect& eventRect, int32_t& whichEnd,
                                     int32_t& grabOffset)
{
    PFadeGeometry geometry;
    int32_t top = 0;
    if (!onHandleRow(event, point, eventRect, geometry, top))
        return false;
    const auto fadeIn = [&] {
        whichEnd = 0;
        grabOffset = geometry.fadeInEnd - point.x;
        return true;
    };
    const auto fadeOut = [&] {
        whichEnd = 1;
        grabOffset = geometry.fadeOutStart - point.x;
        return true;
    };
    if (geometry.fadeInEnd <= point.x && point.x <= geometry.fadeInEnd + kHandleReach) {
        // With a crossfade on this side, the fade belongs to both events and is edited through the
        // crossfade zones, so there is no fade handle to grab here.
        if (geometry.leftOwner)
            return false;
        // A fade-out that reaches the left edge takes its handle from there.
        if (geometry.fadeOutStart - kHandleReach < eventRect.left && point.x < eventRect.left + kHandleReach)
            return fadeOut();
        return fadeIn();
    }
    if (geometry.fadeOutStart - kHandleReach <= point.x && point.x <= geometry.fadeOutStart) {
        if (geometry.rightPartner)
            return false;
        // The mirror case: a fade-in that ends close to the right edge can be grabbed in the last
        // pixels. With the edge at 200, the fade-in's end at 196 and the fade-out's start at 198,
        // a press at 195 misses the first zone, but 203 > 200 and 195 > 193 give it to the
        // fade-in.
        if (geometry.fadeInEnd + kHandleReach > eventRect.right && point.x > eventRect.right - kHandleReach)
            return fadeIn();
        return fadeOut();
    }
    return false;
}

bool PAudioEventImage::hitVolumeHandle(MAudioEvent* event, const UPoint& point, const URect& eventRect)
{
    PFadeGeometry geometry;
    int32_t top = 0;
    // The minimum span keeps the three handles apart. At exactly 29, with the fades at 100 and
    // 129, the middle is 114 and the volume zone covers 110 to 117, between the fade-in zone, 100
    // to 107, and the fade-out zone, 122 to 129.
    if (!onHandleRow(event, point, eventRect, geometry, top) ||
        geometry.fadeOutStart - geometry.fadeInEnd < kVolumeZoneSpan)
        return false;
    const int32_t mid = (geometry.fadeInEnd + geometry.fadeOutStart) / 2;
    return point.x >= mid - 4 && point.x < mid + 4 && point.y >= top && point.y < top + 8;
}

bool PAudioEventImage::hitCrossFadeEdge(const UPoint& point, MAudioEvent* event)
{
    MTimeView* viewer = getViewer();
    MEditContext* context = viewer && event ? viewer->findContext(event) : nullptr;
    if (!context || otherLocked(event))
        return false;
    // A crossfade must be wider than 8 pixels to have edges to grab, and then the two zones cannot
    // overlap: from 100 to 109 they are 100 to 104 and 105 to 109. crossFadeManipulator uses the
    // same limits, so the cursor matches what a press does.
    const auto hit = [&](int32_t x1, int32_t x2) {
        return x2 - x1 > kCrossFadeEdgeMinimum && ((x1 <= point.x && point.x <= x1 + kCrossFadeEdgeReach) ||
                                                   (x2 - kCrossFadeEdgeReach <= point.x && point.x <= x2));
    };
    if (MAudioEvent* partner = event->getCrossFadeNext())
        if (hit(xOf(viewer, context->eventStartToGlobal(partner)), xOf(viewer, context->eventEndToGlobal(event))))
            return true;
    // The crossfade on the left is owned by the previous event, so a lock on that one takes this
    // edge away too.
    if (MAudioEvent* owner = event->getPreviousPartner(); owner && !otherLocked(owner))
        return hit(xOf(viewer, context->eventStartToGlobal(event)), xOf(viewer, context->eventEndToGlobal(owner)));
    return false;
}

// A true result means the cursor is dealt with, even if it was left as it is. The select tool gets
// its cursor from the hit tests below, the scrub tool from the size zone alone, and other tools
// use the base class.
bool PAudioEventImage::updateCursor(const UPoint& point)
{
    MTimeView* viewer = getViewer();
    GTool* tool = viewer ? viewer->getTool() : nullptr;
    if (!tool || lockedOwner(viewer->currentContext()))
        return false;
    UController* controller = UController::getController();
    // The cursor is handed over to the controller; without one nobody would take it, so it is
    // released here.
    const auto show = [&](UCursor* cursor) {
        if (controller)
            controller->setCursor(cursor, viewer);
        else if (cursor)
            cursor->release();
    };
    if (tool->isA("GSelectTool")) {
        auto* select = static_cast<GSelectTool*>(tool);
        int32_t kind = 0;
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        URect rect;
        // The tests run in the order findManipulator uses for a press, so where zones overlap the
        // cursor shows the edit that will start.
        if (viewer->findEventAt(point, event, context))
            if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && viewer->getEventRect(audio, context, rect)) {
                int32_t end = 0, grab = 0;
                if (hitFadeHandle(audio, point, rect, end, grab))
                    kind = kSizeCursorKind;
                else if (hitVolumeHandle(audio, point, rect))
                    kind = kVolumeCursorKind;
                else if (hitCrossFadeEdge(point, audio))
                    kind = kSizeCursorKind;
            }
        // The size handles come last, after the zones of the event itself. The stretch cursor
        // applies just to them; a fade handle or crossfade edge has the same cursor kind but goes
        // through the select tool's own cursor.
        bool sizeZone = false;
        if (kind == 0 && isOverSizeHandle(point)) {
            kind = kSizeCursorKind;
            sizeZone = true;
        }
        if (select->setCursorState(kind))
            show(sizeZone && viewer->getSelectToolOption() == 2 ? UCursor::getCursor(kStretchCursor, nullptr)
                                                                : select->getCursor(point));
        return true;
    }
    if (tool->isA("PScrubTool")) {
        const bool over = isOverSizeHandle(point);
        if (over != gOverSizeZone) {
            gOverSizeZone = over;
            show(over ? UCursor::getThemeCursor(kSizeThemeCursor) : tool->getCursor(point));
        }
        return true;
    }
    return MEventImage::updateCursor(point);
}

// Tries three things in turn: with Command and Shift the drag the select tool would start, then
// sizing an event edge with audition, then scrubbing the track. The scrub runs to its end in here,
// so the caller gets an empty manipulator for it. Null means that there was nothing to scrub or
// that the previewer did not start.
GManipulator* PAudioEventImage::scrubAt(GTool* tool, const UPoint& point)
{
    MTimeView* viewer = getViewer();
    const uint32_t keys = modifiers();
    // Both keys must be down; further modifiers make no difference. The temporary select tool lets
    // the base class choose as it would for that tool. If it finds nothing, the press goes on to
    // sizing and scrubbing.
    if ((keys & (kCommandKey | kShiftKey)) == (kCommandKey | kShiftKey)) {
        auto* select = new GSelectTool(tool->getView());
        GManipulator* base = MEventImage::findManipulator(select, point);
        select->release();
        if (base && base->isA("PSlipEventManipulator")) {
            auto* slip = static_cast<PSlipEventManipulator*>(base);
            MEditContext* context = viewer->findContext(slip->getEvent());
            base->addHook(new PAuditionHook(context, slip->getEvent(), false));
            addSlipPositionHook(base);
        }
        if (base)
            return base;
    }
    if (GManipulator* sizing = findSizeManipulator(tool, point)) {
        // With Option the sizing runs silently. Without it, an audio event is sized with audition
        // of the edge being moved. Anything else found is released, and the press becomes a scrub.
        if (keys & kOptionKey)
            return sizing;
        if (sizing->isA("GSizeManipulator")) {
            auto* size = static_cast<GSizeManipulator*>(sizing);
            if (auto* audio = dynamic_cast<MAudioEvent*>(size->getObject())) {
                sizing->setOptions(uint16_t(sizing->getOptions() | kAuditionSizing));
                const bool atEnd = (size->getFlags() & GSizeManipulator::kRightEdge) != 0;
                sizing->addHook(new PAuditionHook(viewer->findContext(audio), audio, atEnd));
                return sizing;
            }
        }
        sizing->release();
    }
    PPreviewer* previewer = findAudioPreviewer();
    MEditContext* context = viewer->currentContext();
    MEvent* track = context ? context->getTrackEvent() : nullptr;
    if (!previewer || !track)
        return nullptr;
    // Two time bases meet here: t is local to the context, as the previewer wants it, and shown is
    // project time, as the editor and the transport want it. If the context starts at 10 s, a
    // press at 12 s gives t = 2 and shown = 12.
    const double origin = context->localToGlobal(0.0);
    double t = context->globalToLocal(timeAt(viewer, point.x));
    MAudioCollector collector;
    MEditContext* outer = context->getParent();
    if (!collector.collect(outer ? *outer : *context, track, 0.0, 0.0))
        return nullptr;
    if (previewer->isPlaying())
        previewer->stop();
    // Up to here neither the editor nor the selection has been touched, so a failed start can
    // simply return with nothing to undo.
    if (!previewer->startScrub(collector.getResult(), t, this))
        return nullptr;
    PTimeEditController* editor = viewer->getTimeEditController();
    UController* controller = UController::getController();
    double shown = origin + t;
    // The qualified name calls that class's own function even if the editor's class overrides it.
    // The transport's display is moved as well when asked for, unless the editor is detached from
    // the transport.
    const auto show = [&](bool transport) {
        if (editor)
            editor->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, shown));
        if (transport && (!editor || !editor->isDetached()))
            if (MTransportDeviceHook* device = transportDevice())
                device->setDisplayedPosition(TTime(gSecondsDomain, shown));
    };
    if (editor)
        editor->setPreviewing(true);
    show(false);
    GSelection* selection = viewer->getSelection();
    // With an event selection, the selection follows the scrub: it is emptied first, then the
    // events at the pointer are selected anew for each position.
    const bool events = selection && selection->getKind() == GSelection::kKindList;
    if (events) {
        viewer->hideSelection(selection);
        selection->removeAll();
        viewer->autoSelectAt(point.x, true);
    }
    // The loop blocks the press until the button goes up, playback ends or the controller stops
    // processing. Without a controller it does not run at all, and the scrub ends at once.
    while (controller && viewer->getMouseButtons() != 0 && controller->processUpdates() && previewer->isPlaying()) {
        UPoint mouse;
        viewer->getMousePosition(mouse);
        t = context->globalToLocal(timeAt(viewer, mouse.x));
        previewer->setScrubPosition(t);
        // The position shown is the one the previewer reports, not the pointer's, so the display
        // and the final locate follow what is heard.
        shown = previewer->getPosition() + origin;
        show(true);
        if (events)
            viewer->autoSelectAt(mouse.x, true);
    }
    // From here the order of the start is reversed: the editor leaves preview mode, playback stops
    // if it is still running, and just then is the transport sent to the last position shown. A
    // detached editor leaves the transport where it was.
    if (editor)
        editor->setPreviewing(false);
    if (previewer->isPlaying())
        previewer->stop();
    if (!editor || !editor->isDetached())
        if (MTransportDeviceHook* device = transportDevice())
            device->locate(TTime(gSecondsDomain, shown));
    // The press was the scrub: nothing else follows it.
    return new GNullManipulator(false);
}

// Plays the track from the pressed position until the button goes up, blocking like the scrub.
// Moving the mouse has no effect here, as the position comes from the previewer alone.
GManipulator* PAudioEventImage::playAt(const UPoint& point)
{
    MTimeView* viewer = getViewer();
    PPreviewer* previewer = findAudioPreviewer();
    MEditContext* context = viewer->currentContext();
    MEvent* track = context ? context->getTrackEvent() : nullptr;
    if (!previewer || !track)
        return nullptr;
    const double t = timeAt(viewer, point.x);
    MAudioCollector collector;
    MEditContext* outer = context->getParent();
    // The negative offset puts the pressed position at zero: a press at local 3 s passes -3. The
    // previewer's position is therefore counted from the press, and adding t below gives project
    // time again.
    if (!collector.collect(outer ? *outer : *context, track, -context->globalToLocal(t), 0.0))
        return nullptr;
    if (previewer->isPlaying())
        previewer->stop();
    if (!previewer->playSegments(collector.getResult(), this))
        return nullptr;
    PTimeEditController* editor = viewer->getTimeEditController();
    double shown = t;
    if (editor) {
        editor->setPreviewing(true);
        editor->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, shown));
    }
    UController* controller = UController::getController();
    while (controller && viewer->getMouseButtons() != 0 && controller->processUpdates() && previewer->isPlaying()) {
        const double position = previewer->getPosition();
        // Until playback has moved on, shown stays at the pressed time; a release before that
        // locates the transport there.
        if (position > 0.0) {
            shown = t + position;
            if (editor)
                editor->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, shown));
        }
    }
    if (previewer->isPlaying())
        previewer->stop();
    if (editor)
        editor->setPreviewing(false);
    if (!editor || !editor->isDetached())
        if (MTransportDeviceHook* device = transportDevice())
            device->locate(TTime(gSecondsDomain, shown));
    return new GNullManipulator(false);
}

// Builds the drag of a fade handle for the pressed event and each other selected event without a
// crossfade on that side. One handle is dragged; the others follow it at fixed distances, held by
// one common limit. applyFadeDrag reads the type and the event back from the attributes set at the
// end.
GManipulator* PAudioEventImage::fadeManipulator(MAudioEvent* event, MEditContext* context, const URect& eventRect,
                                                int32_t whichEnd, int32_t grabOffset)
{
    MTimeView* viewer = getViewer();
    UPoint offset;
    MTimeView* view = dragView(offset);
    const bool fadeIn = whichEnd == 0;
    // This must come before the other selected events are gathered below: pressing an unselected
    // event first drops the old selection, so that its members do not follow the drag.
    selectOnly(view, event);
    URect content;
    contentOf(eventRect, content);
    const int32_t top = handleRowTop(event->getVolume(), eventRect, content);
    const auto moved = [&](UPoint p) { return UPoint(p.x + offset.x, p.y + offset.y); };
    const UPoint origin = moved(UPoint(fadeIn ? content.left : content.right, content.bottom));
    MInterpolator* curve = fadeCurveOf(event, fadeIn);
    auto* manipulator = new PCurveManipulator(view, origin, curve);
    if (curve)
        curve->release();
    manipulator->setOffset(UPoint(grabOffset, 0));
    // One pixel high, so the handle moves sideways only. It starts as the event's content and is
    // still in the viewer's coordinates, as are all the changes to it below.
    URect limit(content.left, top, content.right, top + 1);
    if (fadeIn) {
        // A fade-in may grow up to where the crossfade into the next event starts, and a fade-out
        // back to where the crossfade from the previous event ends, so a dragged fade does not run
        // into a crossfade.
        if (MAudioEvent* partner = event->getCrossFadeNext())
            limit.right = xOf(viewer, context->eventStartToGlobal(partner));
    } else if (MAudioEvent* owner = event->getPreviousPartner()) {
        limit.left = xOf(viewer, context->eventEndToGlobal(owner));
    }
    PFadeGeometry geometry;
    geometry.event = event;
    geometry.context = context;
    geometry.compute(viewer, content, false);
    const int32_t handle = fadeIn ? geometry.fadeInEnd : geometry.fadeOutStart;
    forOtherSelected(viewer, event, [&](MAudioEvent* other, MEditContext* otherContext) {
        // On such an event this side is a crossfade, not a fade of its own. applyFadeDrag repeats
        // this test; the two must agree, or events would change that were not shown moving.
        if (fadeIn ? other->getPreviousPartner() != nullptr : other->getCrossFadeNext() != nullptr)
            return;
        URect rect, inner;
        if (!viewer->getEventRect(other, otherContext, rect) || !contentOf(rect, inner))
            return;
        PFadeGeometry own;
        own.event = other;
        own.context = otherContext;
        own.compute(viewer, inner, false);
        const int32_t otherHandle = fadeIn ? own.fadeInEnd : own.fadeOutStart;
        const int32_t anchor = fadeIn ? inner.left : inner.right;
        const int32_t dx = otherHandle - handle;
        const UPoint start = moved(UPoint(anchor, inner.bottom));
        // The shift is the difference between the two fades: a handle 50 pixels from its corner
        // next to a dragged one 20 pixels from its corner gives 30. The vertical part allows for a
        // different volume or height.
        const UPoint shift(otherHandle - anchor - (handle - (fadeIn ? content.left : content.right)),
                           handleRowTop(other->getVolume(), rect, inner) - top);
        MInterpolator* otherCurve = fadeCurveOf(other, fadeIn);
        manipulator->addView(view, start, shift, otherCurve);
        if (otherCurve)
            otherCurve->release();
        // No added fade may leave its own event.
        limit.left = std::max(limit.left, inner.left - dx);
        limit.right = std::min(limit.right, inner.right - dx);
    });
    // Moved into the drag's view just once, after the last event has narrowed it; earlier, the two
    // coordinate systems would be mixed.
    limit.offset(offset.x, offset.y);
    manipulator->setLimit(limit);
    manipulator->addHook(new GStringFeedbackManipHook(new FadeLengthFeedbackText(event, fadeIn)));
    manipulator->getAttributes().setInt64(kTypeAttribute, whichEnd);
    manipulator->getAttributes().setObject(kEventAttribute, event, 0);
    manipulator->setHandler(this);
    return manipulator;
}

GManipulator* PAudioEventImage::volumeManipulator(MAudioEvent* event, const UPoint& point)
{
    MTimeView* viewer = getViewer();
    UPoint offset;
    MTimeView* view = dragView(offset);
    auto* manipulator = new PVolumeManipulator(view, UPoint(point.x + offset.x, point.y + offset.y));
    manipulator->addEvent(event);
    // The events are handed over with the manipulator, which changes their volumes during the
    // drag; applyManipulation has nothing left to do for it.
    forOtherSelected(viewer, event, [&](MAudioEvent* other, MEditContext*) { manipulator->addEvent(other); });
    manipulator->addHook(new GStringFeedbackManipHook(new VolumeFeedbackText(event)));
    manipulator->setHandler(this);
    return manipulator;
}

// Finds which of the event's two crossfades lies under the point and in which zone, then opens its
// editor, moves it or sizes one edge. Null leaves the press to the fade editor and the base class.
GManipulator* PAudioEventImage::crossFadeManipulator(MAudioEvent* event, const UPoint& point, const URect& eventRect)
{
    MTimeView* viewer = getViewer();
    if (!viewer || !event || otherLocked(event) || (!event->getCrossFade() && !event->getPreviousPartner()))
        return nullptr;
    MEditContext* context = viewer->findContext(event);
    if (!context)
        return nullptr;
    enum Zone { kNone, kLeftEdge, kRightEdge, kInside };
    // The edges go first, and just on a crossfade wider than 8 pixels. The inside excludes its end
    // columns: from 100 to 108 there are no edges, 104 is inside, and 100 is no zone at all.
    const auto zoneOf = [&](int32_t x1, int32_t x2) {
        if (x2 - x1 > kCrossFadeEdgeMinimum) {
            if (x1 <= point.x && point.x <= x1 + kCrossFadeEdgeReach)
                return kLeftEdge;
            if (x2 - kCrossFadeEdgeReach <= point.x && point.x <= x2)
                return kRightEdge;
        }
        return x1 < point.x && point.x < x2 ? kInside : kNone;
    };
    Zone zone = kNone;
    MAudioEvent* left = nullptr;
    MAudioEvent* right = nullptr;
    int32_t x1 = 0, x2 = 0;
    // The crossfade from l into r: from r's start to l's end.
    const auto tryPair = [&](MAudioEvent* l, MAudioEvent* r) {
        left = l;
        right = r;
        x1 = xOf(viewer, context->eventStartToGlobal(right));
        x2 = xOf(viewer, context->eventEndToGlobal(left));
        zone = zoneOf(x1, x2);
    };
    if (MAudioEvent* partner = event->getCrossFadeNext())
        tryPair(event, partner);
    // The crossfade into the next event wins if the point is in it. Otherwise the one from the
    // previous event is tried, and it overwrites left, right and both columns, so that what
    // follows sees the pair that was hit.
    if (zone == kNone)
        if (MAudioEvent* owner = event->getPreviousPartner()) {
            if (otherLocked(owner))
                return nullptr;
            tryPair(owner, event);
        }
    if (zone == kNone)
        return nullptr;
    UPoint offset;
    MTimeView* view = dragView(offset);
    UController* controller = UController::getController();
    // Every rectangle and point in the view the drag runs in.
    URect crossFadeRect(x1, eventRect.top, x2, eventRect.bottom);
    crossFadeRect.offset(offset.x, offset.y);
    const UPoint click(point.x + offset.x, point.y + offset.y);
    double leftEarliestStart = 0, leftLatestStart = 0, leftEarliestEnd = 0, leftLatestEnd = 0;
    double rightEarliestStart = 0, rightLatestStart = 0, rightEarliestEnd = 0, rightLatestEnd = 0;
    left->getSizeLimits(*context, 1, leftEarliestStart, leftLatestStart, leftEarliestEnd, leftLatestEnd);
    right->getSizeLimits(*context, 1, rightEarliestStart, rightLatestStart, rightEarliestEnd, rightLatestEnd);
    const double crossFadeStart = context->eventStartToGlobal(right);
    const double crossFadeEnd = context->eventEndToGlobal(left);
    const auto near = [](double a, double b) { return std::fabs(a - b) <= kGroupTolerance; };
    if (zone == kInside) {
        if (controller && controller->isDoubleClick()) {
            // The one crossfade editor, when it is open.
            std::vector<UWindow*> windows;
            if (UDesktop* desktop = UDesktop::getDesktop())
                desktop->collectWindows("PCrossFadeEditor", windows);
            // One editor serves all crossfades: an open one is given the new crossfade if it shows
            // another, then brought forward, and a second window is not made.
            auto* open = windows.empty() ? nullptr : dynamic_cast<PCrossFadeEditor*>(windows.front());
            if (open) {
                if (open->getLeftEvent() != left)
                    open->setCrossFade(left, context);
                open->bringToFront();
            } else {
                auto* made = new PCrossFadeEditor(left, context, viewer->getTimeScale());
                if (UWindow* window = viewer->getWindow())
                    window->attachWindow(made);
                made->show();
            }
            return new GNullManipulator(true);
        }
        // A click without a drag returns null, so findManipulator goes on and the press can still
        // act as a plain click on the event.
        if (!controller || !controller->waitForDrag())
            return nullptr;
        // The crossfade can move as far as both events have material: from the earliest start of
        // the right one to the latest end of the left one. The zone rectangle covers the whole of
        // both events.
        URect limit(xOf(viewer, rightEarliestStart), eventRect.top, xOf(viewer, leftLatestEnd), eventRect.bottom);
        URect zoneRect(xOf(viewer, context->eventStartToGlobal(left)), eventRect.top,
                       xOf(viewer, context->eventEndToGlobal(right)), eventRect.bottom);
        limit.offset(offset.x, offset.y);
        zoneRect.offset(offset.x, offset.y);
        auto* manipulator = new GCFMoveManipulator(view, click, left, crossFadeRect, limit, zoneRect);
        manipulator->setHandler(this);
        for (MAudioEvent* member : groupMembersOf(left, context)) {
            MEditContext* memberContext = viewer->findContext(member);
            MAudioEvent* memberRight = member->getCrossFadeNext();
            if (!memberContext || !memberRight)
                continue;
            const double start = memberContext->eventStartToGlobal(memberRight);
            const double end = memberContext->eventEndToGlobal(member);
            URect rect;
            // Both ends must match the clicked crossfade's. If that runs from 4.0 to 5.0 s, a
            // member from 4.05 to 5.05 moves along, while one from 4.05 to 5.2 stays.
            if (!near(start, crossFadeStart) || !near(end, crossFadeEnd) || !view->getObjectRect(member, rect))
                continue;
            // This rectangle is in the drag's view, so it is measured with that view and needs no
            // offset. Its width is copied from the clicked crossfade, so small differences within
            // the tolerance do not show.
            rect.left = xOf(view, start);
            rect.right = rect.left + crossFadeRect.getWidth();
            manipulator->addGrouped(member, view, rect);
        }
        return manipulator;
    }
    // The crossfade starts where the right event starts and ends where the left one ends, so
    // dragging its left edge sizes the right event and dragging its right edge sizes the left one.
    const bool startEdge = zone == kLeftEdge;
    MAudioEvent* sized = startEdge ? right : left;
    URect limit = crossFadeRect;
    // Besides its own size limits, the sized event may not reach beyond the far end of its
    // partner: the right one not before the left one's start, the left one not past the right
    // one's end.
    if (startEdge) {
        limit.left = xOf(viewer, std::max(rightEarliestStart, context->eventStartToGlobal(left)));
        limit.right = xOf(viewer, rightLatestStart);
    } else {
        limit.left = xOf(viewer, leftEarliestEnd);
        limit.right = xOf(viewer, std::min(leftLatestEnd, context->eventEndToGlobal(right)));
    }
    limit.left += offset.x;
    limit.right += offset.x;
    auto* manipulator =
        new PSizeEventManipulator(view, click, startEdge ? GSizeManipulator::kLeftEdge : GSizeManipulator::kRightEdge,
                                  crossFadeRect, limit, sized, true);
    manipulator->addAdditionalEvent(startEdge ? left : right);
    manipulator->setSizeOptions(manipulator->getSizeOptions() | PSizeEventManipulator::kKeepInsideLimits);
    // Keeps the edge at its distance from the pointer: an edge at 100 pressed at 103 gives -3, so
    // it does not jump when the drag starts.
    manipulator->setOffset(UPoint((startEdge ? crossFadeRect.left : crossFadeRect.right) - click.x, 0));
    bool grouped = false;
    // Members are matched in the role of the sized event: for the left edge as the right half of a
    // crossfade, for the right edge as the left half. Both ends must again lie within the
    // tolerance.
    for (MAudioEvent* member : groupMembersOf(sized, context)) {
        MEditContext* memberContext = viewer->findContext(member);
        if (!memberContext)
            continue;
        if (startEdge) {
            MAudioEvent* owner = member->getPreviousPartner();
            if (!owner || !near(memberContext->eventStartToGlobal(member), crossFadeStart) ||
                !near(memberContext->eventEndToGlobal(owner), crossFadeEnd))
                continue;
        } else {
            MAudioEvent* partner = member->getCrossFadeNext();
            if (!partner || !near(memberContext->eventEndToGlobal(member), crossFadeEnd) ||
                !near(memberContext->eventStartToGlobal(partner), crossFadeStart))
                continue;
        }
        manipulator->addSizedEvent(member);
        grouped = true;
    }
    if (grouped)
        manipulator->setLiveLimit(4);
    return manipulator;
}

// Opens the editor on a double click in the area under a fade's curve. Null for a single press or
// a point outside lets findManipulator go on to the base class.
GManipulator* PAudioEventImage::fadeEditorAt(MAudioEvent* event, MEditContext* context, const UPoint& point,
                                             const URect& eventRect)
{
    MTimeView* viewer = getViewer();
    URect content;
    if (!contentOf(eventRect, content))
        return nullptr;
    // The fades are as high as the volume line allows. With content from 20 to 120 and volume 0.5,
    // y0 is 70 and h is 50, so y0 + h is the content's bottom, 120, from which the curve is
    // measured upwards.
    const float v = std::min(event->getVolume(), 1.0f);
    const float height = float(content.getHeight());
    const double y0 = double((1.0f - v) * height + float(content.top));
    const double h = double(height * v);
    PFadeGeometry geometry;
    geometry.event = event;
    geometry.context = context;
    geometry.compute(viewer, content, false);
    // Whether the press lies under the fade's curve, over the columns it spans.
    const auto inArea = [&](MInterpolator* curve, int32_t x0, int32_t x1) {
        if (!curve || x1 <= x0)
            return false;
        // setRanges changes the curve, so it is done on a copy; the original belongs to the event,
        // and changing it here would alter the fade itself. An event without a curve of its own
        // has no area to hit.
        std::unique_ptr<MInterpolator> copy(static_cast<MInterpolator*>(curve->clone()));
        copy->setRanges(x0, x1, 0.0, h);
        return double(point.y) > y0 + h - copy->getValueAt(point.x);
    };
    int32_t kind = -1;
    if (event->getFadeInLength() > 0.0 && point.x <= geometry.fadeInEnd &&
        inArea(event->getFadeInCurve(), content.left, geometry.fadeInEnd))
        kind = PFadeEditor::kFadeIn;
    else if (event->getFadeOutLength() > 0.0 && point.x >= geometry.fadeOutStart &&
             inArea(event->getFadeOutCurve(), geometry.fadeOutStart, content.right))
        kind = PFadeEditor::kFadeOut;
    UController* controller = UController::getController();
    if (kind < 0 || !controller || !controller->isDoubleClick())
        return nullptr;
    std::vector<UWindow*> open;
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectWindows("PFadeEditor", open);
    PFadeEditor* shown = nullptr;
    // The first pass looks for an editor of this kind that already shows the event or is empty,
    // the second takes any of this kind. So the event's own editor is preferred, and a new window
    // is made just when none of the kind is open.
    for (UWindow* window : open)
        if (auto* editor = dynamic_cast<PFadeEditor*>(window);
            editor && editor->getKind() == kind && (editor->getEvent() == event || !editor->getEvent())) {
            shown = editor;
            break;
        }
    if (!shown)
        for (UWindow* window : open)
            if (auto* editor = dynamic_cast<PFadeEditor*>(window); editor && editor->getKind() == kind) {
                shown = editor;
                break;
            }
    if (shown) {
        if (shown->getEvent() != event)
            shown->setEvent(event, context);
        shown->bringToFront();
    } else {
        auto* made = new PFadeEditor(event, context, kind);
        if (UWindow* window = viewer->getWindow())
            window->attachWindow(made);
        made->show();
    }
    return new GNullManipulator(true);
}

// Sends the press on by tool. For an audio event the select tool tries the fade handles, the
// volume handle and the crossfades, in that order; then, with whatever tool, the fade editor gets
// its turn, and last the base class. The order matters because the zones overlap, and the first
// result is taken.
GManipulator* PAudioEventImage::findManipulator(GTool* tool, const UPoint& point)
{
    MTimeView* viewer = getViewer();
    if (!tool || !viewer)
        return MEventImage::findManipulator(tool, point);
    if (isExactly(tool, "PScrubTool"))
        return scrubAt(tool, point);
    if (isExactly(tool, "PSpeakerTool"))
        return playAt(point);
    MEvent* found = nullptr;
    MEditContext* context = nullptr;
    auto* event = viewer->findEventAt(point, found, context) ? dynamic_cast<MAudioEvent*>(found) : nullptr;
    if (!event) {
        GManipulator* base = MEventImage::findManipulator(tool, point);
        addSlipPositionHook(base);
        return base;
    }
    URect rect;
    // A locked owner or an event without a rectangle ends the search without asking the base
    // class, so the press starts nothing.
    if (lockedOwner(context) || !viewer->getEventRect(event, context, rect))
        return nullptr;
    if (isExactly(tool, "GSelectTool")) {
        int32_t whichEnd = 0, grabOffset = 0;
        if (hitFadeHandle(event, point, rect, whichEnd, grabOffset))
            return fadeManipulator(event, context, rect, whichEnd, grabOffset);
        if (hitVolumeHandle(event, point, rect))
            return volumeManipulator(event, point);
        if (GManipulator* crossFade = crossFadeManipulator(event, point, rect))
            return crossFade;
    }
    if (event->getFadeInLength() > 0.0 || event->getFadeOutLength() > 0.0)
        if (GManipulator* editor = fadeEditorAt(event, context, point, rect))
            return editor;
    GManipulator* base = MEventImage::findManipulator(tool, point);
    addSlipPositionHook(base);
    return base;
}

// Receives the drags that were given this image as their handler and picks the code by class. True
// also covers drags that needed no command; null and classes not listed here give false.
bool PAudioEventImage::applyManipulation(GManipulator* manipulator)
{
    if (!manipulator)
        return false;
    if (isExactly(manipulator, "PVolumeManipulator"))
        return true; // the drag made its change itself
    if (manipulator->isA("GCFMoveManipulator"))
        return applyCrossFadeDrag(manipulator);
    if (manipulator->isA("GLineManipulator"))
        return applyFadeDrag(manipulator);
    return false;
}

bool PAudioEventImage::applyFadeDrag(GManipulator* manipulator)
{
    MTimeView* viewer = getViewer();
    auto* event = dynamic_cast<MAudioEvent*>(manipulator->getAttributes().getObject(kEventAttribute));
    MEditContext* context = viewer && event ? viewer->findContext(event) : nullptr;
    if (!context)
        return false;
    const int64_t type = manipulator->getAttributes().getInt64Value(kTypeAttribute);
    // Such a drag counts as handled but changes nothing.
    if (type != 0 && type != 1)
        return true;
    const bool fadeIn = type == 0;
    UPoint offset;
    dragView(offset);
    // The drag ran in the coordinates of dragView, so its offset is taken off before the viewer
    // converts the column to a time.
    int32_t x = 0;
    if (manipulator->isA("PCurveManipulator"))
        x = static_cast<PCurveManipulator*>(manipulator)->getCurrentPoint().x - offset.x;
    else
        x = static_cast<GLineManipulator*>(manipulator)->getEnd().x - offset.x;
    const double t = timeAt(viewer, x);
    // The fade's edge in project time: the fade-in's end, the fade-out's start.
    const auto edgeOf = [&](MAudioEvent* e, MEditContext* c) {
        return fadeIn ? c->eventPositionToGlobal(e, e->getFadeInLength())
                      : c->eventPositionFromEndToGlobal(e, e->getFadeOutLength());
    };
    const double edge = edgeOf(event, context);
    // Compared in columns: a handle released where it was leaves the length untouched. Going on
    // would replace the exact length with one taken from a pixel position.
    if (xOf(viewer, edge) == x)
        return true;
    double delta = t - edge;
    double length = 0.0;
    // Dropped on the event's own edge, the fade gets length 0, and delta is taken from the exact
    // edge instead of the time of the column, so the other events' fades change by exactly the
    // length that was removed.
    if (x == xOf(viewer, fadeIn ? context->eventStartToGlobal(event) : context->eventEndToGlobal(event))) {
        delta = fadeIn ? context->eventStartToGlobal(event) - edge : context->eventEndToGlobal(event) - edge;
    } else {
        length = fadeIn ? context->globalToEventPosition(event, t) : context->globalToEventPositionFromEnd(event, t);
        if (length < 1.0)
            length = 0.0;
    }
    MEditTransaction transaction(viewer->currentRoot());
    // When the two fades no longer fit, the other one gives way. In an event of length 1000 with a
    // fade-out of 400, a new fade-in of 700 leaves 300, so the fade-out is cut to 300 in the same
    // transaction.
    const auto fadeCommands = [&](MAudioEvent* e, MEditContext* c, double newLength) {
        const double rest = e->getLength() - newLength;
        if (fadeIn) {
            transaction.addCommand(new MFadeInLengthCommand(e, c->getNode(), newLength, c->getEvent()));
            if (e->getFadeOut() && e->getFadeOutLength() > rest)
                transaction.addCommand(new MFadeOutLengthCommand(e, c->getNode(), rest, c->getEvent()));
        } else {
            transaction.addCommand(new MFadeOutLengthCommand(e, c->getNode(), newLength, c->getEvent()));
            if (e->getFadeIn() && e->getFadeInLength() > rest)
                transaction.addCommand(new MFadeInLengthCommand(e, c->getNode(), rest, c->getEvent()));
        }
    };
    fadeCommands(event, context, length);
    forOtherSelected(viewer, event, [&](MAudioEvent* other, MEditContext* otherContext) {
        if (fadeIn ? other->getPreviousPartner() != nullptr : other->getCrossFadeNext() != nullptr)
            return;
        // Each other event's fade edge moves by the same time as the dragged one, so fades of
        // different lengths keep their difference. Below, the result is held between 0 and the
        // event's length, and anything under 1 becomes 0, as for the dragged event.
        const double moved = edgeOf(other, otherContext) + delta;
        double otherLength = fadeIn ? otherContext->globalToEventPosition(other, moved)
                                    : otherContext->globalToEventPositionFromEnd(other, moved);
        otherLength = otherLength < 1.0 ? 0.0 : std::min(otherLength, other->getLength());
        fadeCommands(other, otherContext, otherLength);
    });
    if (!transaction.isEmpty())
        transaction.commit(tr(fadeIn ? "Modify Fade In" : "Modify Fade Out"));
    FDependencies::getTable().flushDeferred(nullptr);
    return true;
}

bool PAudioEventImage::applyCrossFadeDrag(GManipulator* manipulator)
{
    MTimeView* viewer = getViewer();
    auto* move = static_cast<GCFMoveManipulator*>(manipulator);
    MAudioEvent* left = move->getLeftEvent();
    MAudioEvent* right = left ? left->getCrossFadeNext() : nullptr;
    MEditContext* context = viewer && left ? viewer->findContext(left) : nullptr;
    if (!context || !right)
        return false;
    MEditTransaction transaction(viewer->currentRoot());
    // Dragging the crossfade out of its area removes it together with the grouped ones, all in one
    // transaction.
    if (!move->isInside()) {
        transaction.addCommand(new MCrossFadeRemoveCommand(left, context->getNode()));
        for (int32_t i = 0; i < move->countGrouped(); ++i) {
            MAudioEvent* member = move->getGroupedEvent(i);
            if (MEditContext* memberContext = viewer->findContext(member))
                transaction.addCommand(new MCrossFadeRemoveCommand(member, memberContext->getNode()));
        }
        return transaction.commit(tr("Remove Crossfade"));
    }
    const double length = left->getCrossFadeLength(*context);
    // A difference of two points in the same view, so the offset of the drag's view cancels out.
    const int32_t dx = move->getCurrentPoint().x - move->getDragStart().x;
    // Both ends move by the same distance, held inside what the two events can
    // reach.
    const auto moveOne = [&](MAudioEvent* l, MAudioEvent* r, MEditContext* c) {
        const double end = c->eventEndToGlobal(l);
        const int32_t x = xOf(viewer, end);
        // The distance is converted at this crossfade's own end, as a difference of two column
        // times. The error of rounding to a column drops out, and dx = 0 gives exactly the old
        // end, on which the test for no change below relies.
        double newEnd = end + (timeAt(viewer, x + dx) - timeAt(viewer, x));
        double newStart = newEnd - length;
        double es = 0, ls = 0, ee = 0, le = 0, res = 0, rls = 0, ree = 0, rle = 0;
        l->getSizeLimits(*c, 1, es, ls, ee, le);
        r->getSizeLimits(*c, 1, res, rls, ree, rle);
        // Both ends are corrected together, so the length stays. With length 2 and a latest end of
        // 10.5, a move to 9 to 11 becomes 8.5 to 10.5.
        if (le < newEnd) {
            newStart -= newEnd - le;
            newEnd = le;
        } else if (newStart < res) {
            newEnd += res - newStart;
            newStart = res;
        }
        if (newEnd == end)
            return;
        transaction.sizeEventEnd(l, *c, c->globalToLocal(newEnd));
        transaction.sizeEventStart(r, *c, c->globalToLocal(newStart));
    };
    // The grouped crossfades follow by the same pixel distance and with the clicked one's length,
    // each held by the limits of its own two events; one at its limit can therefore move less than
    // the others.
    moveOne(left, right, context);
    for (int32_t i = 0; i < move->countGrouped(); ++i) {
        MAudioEvent* member = move->getGroupedEvent(i);
        MAudioEvent* partner = member->getCrossFadeNext();
        if (MEditContext* memberContext = viewer->findContext(member); memberContext && partner)
            moveOne(member, partner, memberContext);
    }
    if (!transaction.isEmpty())
        transaction.commit(tr("Move Crossfade"));
    return true;
}

} // namespace lumetra
