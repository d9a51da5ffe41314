/*
 * Shows one automation lane as a curve in its track row and turns finished line and curve drags
 * into edits of its points. Drawing, hit testing and selection read the lane's node through an
 * accessor and go through the same two mappings, value to y and time to x. The view listens to the
 * track, its read switch and the current device parameter, and update() decides by sender what to
 * look up again or redraw. While the read switch is off, getPointAccessor() gives nothing, so hit
 * testing and line edits stop, but drawEvents() still shows the curve. Edits are collected in a
 * macro command under a read accessor that must be released before the macro runs.
 */
#include "project/tracks/automation/PAutoTrackView.h"

#include <algorithm>
#include <cmath>

#include "devices/core/PDeviceNode.h"
#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/PCurveManipulator.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "foundation/text/UTranslator.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "editors/timeview/PTimeScale.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

namespace {
constexpr const char* kControlsTemplate = "AutomationTrackControls";
constexpr const char* kBackgroundColour = "autoTrackBackground";
// The hint on which update() lets go of its pointer to the parameter, and likewise to the read
// switch.
constexpr int32_t kParameterGoing = 2;
// The track's hint that makes update() look up the parameter again, provided the track is
// connected by then.
constexpr int32_t kTrackReconnected = 1002;
constexpr int32_t kPenWidth = 2;

// Releases an accessor when the scope ends.
struct AccessorHold {
    // May be null: callers put the result of getPointAccessor() in here first and test it
    // afterwards.
    MAccessor* accessor;
    ~AccessorHold()
    {
        if (accessor)
            accessor->release();
    }
};

// Null for a null event as well as for another type, so the loops built on it stop at the end of
// the lane and also at the first event that is not a point.
MParamEvent* asPoint(MEvent* event)
{
    return event && event->isA("MParamEvent") ? static_cast<MParamEvent*>(event) : nullptr;
}
} // namespace

// The read switch is fetched here only; update() may drop it later but does not fetch another. The
// parameter comes last because attachParameter() finds the device through track_.
PAutoTrackView::PAutoTrackView(MAutomationTrackEvent* lane, MEditContext* context) : PTrackView(lane, context), lane_(lane)
{
    track_ = lane ? lane->getAutomationTrack() : nullptr;
    if (track_) {
        track_->addDependent(this);
        readSwitch_ = track_->getAutomation().getReadValue();
        if (readSwitch_)
            readSwitch_->addDependent(this);
    }
    attachParameter();
}

// Takes back the dependencies still held. Pointers that update() has already cleared are skipped,
// so an object that announced its end is not touched again.
PAutoTrackView::~PAutoTrackView()
{
    if (track_)
        track_->removeDependent(this);
    if (readSwitch_)
        readSwitch_->removeDependent(this);
    if (parameter_)
        parameter_->removeDependent(this);
}

// Leaves 2 pixels free at both edges and cuts the scaled value down to a whole pixel. With a
// height of 44 the inner height is 40, so 0.25 scales to 10 and lands at y 32, or at y 12 for the
// kind that runs downwards.
int32_t PAutoTrackView::valueToY(double value, int32_t height, int32_t kind)
{
    const int32_t inner = height - 4;
    const auto scaled = static_cast<int32_t>(static_cast<float>(value) * static_cast<float>(inner));
    if (kind == MAutomationTrackEvent::kCurveType4)
        return scaled + 2;
    return (height - 2) - scaled;
}

// The inverse of valueToY: at height 44, y 32 gives (2 + 40 - 32) / 40 = 0.25. A y in the margins
// falls outside the range and is clamped.
float PAutoTrackView::yToValue(int32_t y, int32_t height, int32_t kind)
{
    const float inner = static_cast<float>(height - 4);
    // Rows of 4 pixels or less have no inner height; this keeps the division below from running on
    // zero.
    if (inner <= 0.0f)
        return 0.0f;
    float value = kind == MAutomationTrackEvent::kCurveType4 ? static_cast<float>(y - 2) / inner
                                                             : (2.0f + inner - static_cast<float>(y)) / inner;
    // Exactly 0.5 counts as off.
    if (kind == MAutomationTrackEvent::kCurveSteps)
        value = value > 0.5f ? 1.0f : 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

// A view made without a lane falls back to the row's track event, which is type-checked before the
// cast. Callers must expect null.
MAutomationTrackEvent* PAutoTrackView::getLane() const
{
    if (lane_)
        return lane_;
    MTrackEvent* track = getTrackEvent();
    return track && track->isA("MAutomationTrackEvent") ? static_cast<MAutomationTrackEvent*>(track) : nullptr;
}

int32_t PAutoTrackView::valueToY(double value) const
{
    MAutomationTrackEvent* lane = getLane();
    return valueToY(value, getHeight(), lane ? lane->getCurveKind() : MAutomationTrackEvent::kCurveLines);
}

float PAutoTrackView::yToValue(int32_t y) const
{
    MAutomationTrackEvent* lane = getLane();
    return yToValue(y, getHeight(), lane ? lane->getCurveKind() : MAutomationTrackEvent::kCurveLines);
}

// A missing switch counts as reading on.
bool PAutoTrackView::readSwitchOff() const
{
    return readSwitch_ && readSwitch_->getValue() == 0;
}

MAccessor* PAutoTrackView::getPointAccessor(int32_t mode)
{
    MAutomationTrackEvent* lane = getLane();
    if (readSwitchOff() || !lane || !lane->getNode())
        return nullptr;
    return lane->getNode()->createAccessor(mode);
}

// Pixel to project seconds through the scale, then into the context's local time, in which the
// points' starts are kept. Without a scale, or when the pixel has no time, the result is 0.0,
// which looks the same as the lane's beginning.
double PAutoTrackView::timeOfX(int32_t x) const
{
    PTimeScale* scale = getTimeScale();
    MEditContext* context = currentContext();
    TTime time;
    if (!scale || !scale->pixelToTime(x, time))
        return 0.0;
    const double global = time.convertInto(gSecondsDomain);
    return context ? context->globalToLocal(global) : global;
}

// The way back from timeOfX: local to project time first, then to a pixel. Without a scale the
// result is 0.
int32_t PAutoTrackView::xOfTime(double local) const
{
    PTimeScale* scale = getTimeScale();
    MEditContext* context = currentContext();
    int32_t x = 0;
    if (scale)
        scale->timeToPixel(TTime(gSecondsDomain, context ? context->localToGlobal(local) : local), x);
    return x;
}

// Without a device or lane the present parameter stays attached. Otherwise the dependency moves to
// whatever the device gives for the lane's tag, which may be null.
void PAutoTrackView::attachParameter()
{
    PDeviceNode* device = track_ ? track_->getDevice() : nullptr;
    MAutomationTrackEvent* lane = getLane();
    if (!device || !lane)
        return;
    UValue* value = device->queryParameterKind5(lane->getTag());
    // Returning here keeps the view from registering twice with the same value.
    if (value == parameter_)
        return;
    if (parameter_)
        parameter_->removeDependent(this);
    parameter_ = value;
    if (parameter_)
        parameter_->addDependent(this);
}

// The context is filled in even when nothing is hit; the event is null in that case.
bool PAutoTrackView::findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context)
{
    event = nullptr;
    context = currentContext();
    MAutomationTrackEvent* lane = getLane();
    if (!lane || !lane->isEditable() || lane->isLocked())
        return false;
    AccessorHold points{getPointAccessor(MAccessor::kRead)};
    if (!points.accessor)
        return false;
    // The x tolerance is turned into a time span once, so each point needs only a comparison of
    // times: for a click at x 100 the span runs from the time of pixel 96 to that of pixel 104.
    const double from = timeOfX(point.x - kHitDistance);
    const double to = timeOfX(point.x + kHitDistance);
    points.accessor->first();
    while (MParamEvent* p = asPoint(points.accessor->next())) {
        // Stopping here relies on the accessor delivering points in order of their start; the
        // other loops with such a break do too.
        if (p->getStart() > to)
            break;
        if (p->getStart() >= from && std::abs(valueToY(p->getValue()) - point.y) <= kHitDistance) {
            event = p;
            return true;
        }
    }
    return false;
}

bool PAutoTrackView::collectObjectsInRect(const URect& rect, CmContainer& list)
{
    MAutomationTrackEvent* lane = getLane();
    if (!lane || !lane->isEditable() || lane->isLocked())
        return false;
    AccessorHold points{getPointAccessor(MAccessor::kRead)};
    if (!points.accessor)
        return false;
    const double from = timeOfX(rect.left);
    const double to = timeOfX(rect.right);
    bool any = false;
    points.accessor->first();
    while (MParamEvent* p = asPoint(points.accessor->next())) {
        if (p->getStart() > to)
            break;
        const int32_t y = valueToY(p->getValue());
        // All four edges count as inside. Points still being recorded are left out, although
        // findEventAt() does not make that distinction.
        if (p->getStart() >= from && y >= rect.top && y <= rect.bottom && !p->isRecording()) {
            list.add(p);
            any = true;
        }
    }
    return any;
}

// Spans the row's full height from the leftmost to the rightmost selected point, widened by half a
// square: points at x 50 and 80 give 48 to 82. With no selected point the rectangle is empty and
// the result false.
bool PAutoTrackView::getSelectionRect(GSelection* selection, URect& rect)
{
    rect = URect(0, 0, 0, 0);
    // A null selection means the view's own.
    if (!selection)
        selection = getSelection();
    AccessorHold points{getPointAccessor(MAccessor::kRead)};
    if (!selection || !points.accessor)
        return false;
    int32_t low = 0, high = 0;
    bool any = false;
    points.accessor->first();
    while (MParamEvent* p = asPoint(points.accessor->next())) {
        if (!selection->contains(p))
            continue;
        const int32_t x = xOfTime(p->getStart());
        low = any ? std::min(low, x) : x;
        high = any ? std::max(high, x) : x;
        any = true;
    }
    if (any)
        rect = URect(low - kPointHalfSize, 0, high + kPointHalfSize, getHeight());
    return any;
}

MParamEvent* PAutoTrackView::pointAtOrBefore(const UPoint& where)
{
    MAutomationTrackEvent* lane = getLane();
    if (!lane || !track_ || !track_->isConnected() || lane->isRecording())
        return nullptr;
    AccessorHold points{getPointAccessor(MAccessor::kRead)};
    if (!points.accessor)
        return nullptr;
    const double t = timeOfX(where.x);
    MParamEvent* found = nullptr;
    points.accessor->first();
    while (MParamEvent* p = asPoint(points.accessor->next())) {
        // The first point is taken whatever its time, later ones only up to t. With points at 2, 5
        // and 9 seconds, t = 6 gives the one at 5, and t = 1 gives the one at 2.
        if (!found || p->getStart() <= t)
            found = p;
        if (p->getStart() > t)
            break;
    }
    return found;
}

bool PAutoTrackView::getEventRect(MEvent* event, MEditContext*, URect& rect, const MEventDisplay*)
{
    MParamEvent* p = asPoint(event);
    if (!p)
        return false;
    const int32_t x = xOfTime(p->getStart());
    const int32_t y = valueToY(p->getValue());
    // The extra 1 makes up for the excluded right and bottom edge: x - 2 up to x + 3 covers 5
    // pixels.
    rect = URect(x - kPointHalfSize, y - kPointHalfSize, x + kPointHalfSize + 1, y + kPointHalfSize + 1);
    return true;
}

// Squares reach 2 pixels to either side of their time, so a point just outside an area can still
// show in it.
bool PAutoTrackView::getDrawMargins(int32_t& left, int32_t& right) const
{
    left = kPointHalfSize;
    right = kPointHalfSize;
    return true;
}

void PAutoTrackView::drawEvent(MEvent*, MEditContext*, UDrawDevice& port, const URect&, const URect& drawRect,
                               const URect&, const MEventDisplay*)
{
    port.setBrush(UBrush(UColor(UColor::kGray50)));
    port.fillRect(drawRect);
}

void PAutoTrackView::drawEvents(UDrawDevice& port, const URect& area)
{
    MAutomationTrackEvent* lane = getLane();
    if (!lane || !track_ || !track_->isConnected() || !lane->getNode())
        return;
    URect clip = area;
    // An area without width or height grows by one pixel on each side, so the clip is not empty.
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        clip = URect(clip.left - 1, clip.top - 1, clip.right + 1, clip.bottom + 1);
    port.setClipRect(clip);
    const bool readOff = readSwitchOff();
    UPen pen(readOff ? UColor(UColor::kGray40)
                     : UColor(lane->getTag() == kPanTag ? UColor::kGreen : UColor::kBlue));
    pen.width = kPenWidth;
    port.setPen(pen);
    // Squares are drawn only with reading on, so only then must points just beyond the clip be
    // included.
    const int32_t left = readOff ? clip.left : clip.left - kPointHalfSize;
    const int32_t right = readOff ? clip.right : clip.right + kPointHalfSize;
    const bool steps = lane->getCurveKind() == MAutomationTrackEvent::kCurveSteps;
    // The curve drawing sees every point, so the curve stays visible with reading off.
    MAccessor* points = lane->getNode()->createAccessor(MAccessor::kRead);
    AccessorHold hold{points};
    points->first();
    MParamEvent* first = asPoint(points->next());
    const float initial = lane->getInitialValue();
    // A value of -1 or below means there is no initial value to draw.
    if (initial > -1.0f) {
        const int32_t y0 = valueToY(initial);
        // An empty lane shows its initial value as a level line and is done. With reading off the
        // code goes on instead, to reach the live line at the end.
        if (!first && !readOff) {
            port.moveTo(UPoint(0, y0));
            port.lineTo(UPoint(clip.right, y0));
            return;
        }
        // The stretch before the first point starts from the initial value: a step lane holds it
        // until the point and then jumps, other kinds run straight to the point.
        if (first && first->getStart() > 0.0) {
            const int32_t x1 = xOfTime(first->getStart());
            if (x1 > clip.left) {
                port.moveTo(UPoint(0, y0));
                if (steps) {
                    port.lineTo(UPoint(x1, y0));
                    port.lineTo(UPoint(x1, valueToY(first->getValue())));
                } else {
                    port.lineTo(UPoint(x1, valueToY(first->getValue())));
                }
            }
        }
    }
    // From the last point at or before the left edge on.
    points->seekTime(timeOfX(left));
    GSelection* selection = getSelection();
    const bool editing = hasViewerFlag(kEditingFlag);
    MParamEvent* a = asPoint(points->current());
    // When the seek leaves no current point, drawing starts from the first one; in an empty lane
    // that is null too and the loop does not run.
    if (!a)
        a = first;
    while (a) {
        const int32_t ax = xOfTime(a->getStart());
        const int32_t ay = valueToY(a->getValue());
        MParamEvent* b = a->getNext();
        // After the last point the curve stays level up to the right edge.
        const UPoint to = b ? UPoint(xOfTime(b->getStart()), valueToY(b->getValue())) : UPoint(right, ay);
        if (to.x >= left) {
            port.moveTo(UPoint(ax, ay));
            if (steps) {
                // Along at the old value, then straight up or down to the new one.
                port.lineTo(UPoint(to.x, ay));
                port.lineTo(to);
            } else {
                port.lineTo(to);
            }
        }
        if (!readOff) {
            const bool highlighted = editing && selection && selection->contains(a);
            port.setBrush(UBrush(highlighted ? getSelectionColor() : UColor(UColor::kBlack)));
            port.fillRect(URect(ax - kPointHalfSize, ay - kPointHalfSize, ax + kPointHalfSize + 1,
                                ay + kPointHalfSize + 1));
        }
        // Tested after drawing, so the segment that crosses the right edge is complete. Points
        // further on are not visited.
        if (ax > right)
            break;
        a = b;
    }
    // Drawn last, so the live value lies over the grey curve.
    if (readOff && parameter_) {
        UPen live(UColor{UColor::kBlack});
        live.width = kPenWidth;
        port.setPen(live);
        const int32_t y = valueToY(parameter_->getNormalized());
        port.moveTo(UPoint(clip.left - 1, y));
        port.lineTo(UPoint(clip.right + 1, y));
    }
}

bool PAutoTrackView::applyManipulation(GManipulator* manipulator)
{
    return finishManipulation(manipulator) || PTrackView::applyManipulation(manipulator);
}

// True means the drag was dealt with here, even if nothing changed; applyManipulation() then does
// not pass it to the time view.
bool PAutoTrackView::finishManipulation(GManipulator* manipulator)
{
    if (manipulator && manipulator->isA("PTimeCurveManipulator"))
        return finishCurve(static_cast<PTimeCurveManipulator*>(manipulator));
    if (!manipulator || !manipulator->isA("GLineManipulator"))
        return false;
    auto* line = static_cast<GLineManipulator*>(manipulator);
    const UPoint press = line->getStartPoint();
    // The press becomes the first end and whichever stored end differs from it the second, so the
    // manipulator may hold its ends in either order.
    return replaceWithLine(press, line->getStart() == press ? line->getEnd() : line->getStart());
}

bool PAutoTrackView::replaceWithLine(const UPoint& from, const UPoint& to)
{
    MAutomationTrackEvent* lane = getLane();
    // A line without width, a locked lane and an on/off lane change nothing, yet count as handled.
    if (from.x == to.x || !lane || lane->isLocked() || lane->getCurveKind() == MAutomationTrackEvent::kCurveSteps)
        return true;
    const float fromValue = yToValue(from.y), toValue = yToValue(to.y);
    const double fromTime = timeOfX(from.x), toTime = timeOfX(to.x);
    // May still be null here; getPointAccessor() below gives null for a lane without a node, which
    // ends the edit before the node is used.
    MDataNode* node = lane->getNode();
    MEditContext* context = currentContext();
    MRoot* root = context ? context->getRoot() : lane->getRoot();
    // The drag may run right to left, so the span is sorted for the removal, while each end keeps
    // its own value.
    const double low = std::min(fromTime, toTime), high = std::max(fromTime, toTime);
    auto* macro = new MMacroCommand();
    {
        // The read accessor holds the project's read lock: it goes before the edit runs.
        AccessorHold points{getPointAccessor(MAccessor::kRead)};
        if (!points.accessor) {
            macro->release();
            return true;
        }
        points.accessor->first();
        while (MParamEvent* p = asPoint(points.accessor->next())) {
            if (p->getStart() > high)
                break;
            // Both ends are inclusive, so an old point exactly at an end does not remain beside
            // the new one. A line from 2 to 6 seconds removes points at 2, 3 and 6 and puts in
            // two.
            if (p->getStart() >= low)
                macro->addCommand(new MRemoveCommand(p, node));
        }
    }
    // Added after the removals, and in the macro's order the span is emptied before its two new
    // ends go in.
    for (auto [time, value] : {std::pair{fromTime, fromValue}, std::pair{toTime, toValue}}) {
        macro->addCommand(new MInsertCommand(new MParamEvent(time, value, false), node));
    }
    macro->perform(tr("Edit Automation"), root);
    macro->release();
    return true;
}

void PAutoTrackView::redrawAll()
{
    if (!isInWindow())
        return;
    URect all;
    getLocalRect(all);
    update(all);
}

void PAutoTrackView::update(CmObject* sender, int32_t hint)
{
    // The sender is tested for null first, since track_ may be null and would otherwise match it.
    if (sender && sender == track_) {
        if (hint == kTrackReconnected && track_->isConnected()) {
            // After a reconnection the track may lead to another device, so the parameter is
            // looked up anew before the redraw.
            attachParameter();
            redrawAll();
        }
        return;
    }
    if (sender && sender == parameter_) {
        if (hint == kParameterGoing) {
            // The pointer is not owned, so it must be cleared now; the destructor would otherwise
            // use it after its object has gone.
            parameter_->removeDependent(this);
            parameter_ = nullptr;
            return;
        }
        MAutomationTrackEvent* lane = getLane();
        const bool empty = !lane || !lane->getNode() || lane->getNode()->getEventCount() == 0;
        // With reading on and points in the lane, drawEvents() uses nothing of the live value, so
        // its changes need no redraw.
        if (readSwitch_ && (readSwitchOff() || empty))
            redrawAll();
        return;
    }
    if (sender && sender == readSwitch_) {
        if (hint == kParameterGoing) {
            readSwitch_->removeDependent(this);
            readSwitch_ = nullptr;
            return;
        }
        if (readSwitchOff()) {
            // Points that can no longer be hit leave the shared selection.
            GSelection* selection = getSelection();
            MAutomationTrackEvent* lane = getLane();
            if (selection && lane && lane->getNode()) {
                // Asks the node directly, because getPointAccessor() gives null in just this
                // state, with reading off.
                AccessorHold points{lane->getNode()->createAccessor(MAccessor::kRead)};
                points.accessor->first();
                while (MEvent* p = points.accessor->next())
                    if (selection->contains(p))
                        selection->remove(p);
            }
        }
        attachParameter();
        redrawAll();
        return;
    }
    PTrackView::update(sender, hint);
}

// The component manager hands over plain objects, so both types are checked before the casts; a
// wrong or missing one gives null and no view.
CmObject* PAutoTrackView::create(CmObject* lane, CmObject* context)
{
    if (!lane || !lane->isA("MAutomationTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PAutoTrackView(static_cast<MAutomationTrackEvent*>(lane), static_cast<MEditContext*>(context));
}

CmObject* PAutoTrackView::createControls(CmObject* lane, CmObject*)
{
    if (!lane || !lane->isA("MAutomationTrackEvent"))
        return nullptr;
    // The lane's inspector controller, made for it when it has none yet; a lane of a kind
    // without one has no controls.
    CmObject* made = static_cast<MEvent*>(lane)->getController();
    if (!made || !made->isA("MEventController"))
        return nullptr;
    auto* controller = static_cast<MEventController*>(made);
    UView* panel = UIWizard::instance().createView(kControlsTemplate, controller->getSkinClient());
    if (!panel)
        return nullptr;
    auto* controls = new PTrackControls(panel);
    // 8-bit components: the 16-bit constructor would make this nearly black.
    UColor colour(uint32_t(0x385B32));
    // The scheme's own colour, if it has one by that name, replaces the constant above.
    if (UScheme* scheme = UScheme::getCurrentScheme())
        scheme->findSkinColor(kBackgroundColour, colour);
    controls->setBackgroundBrush(UBrush(colour));
    return controls;
}

// Both factories are registered for the same event class under different component kinds, so a
// lane's row gets its curve area and its controls separately.
bool PAutoTrackView::startup()
{
    FComponentManager::registerViewComponent("MAutomationTrackEvent", "Track View", "Auto Track View",
                                             &PAutoTrackView::create);
    FComponentManager::registerViewComponent("MAutomationTrackEvent", "Track Control View", "Auto Track Controls",
                                             &PAutoTrackView::createControls);
    return true;
}

// The default instance has no lane or track, and its getLane() falls back to the row's entry. The
// static initializer object is made once, however often this function is called.
void registerAutomationViewClasses()
{
    registerClass<PAutoTrackView>(PTrackView::classRecord(), &createDefaultInstance<PAutoTrackView>);
    static FInitializer start(&PAutoTrackView::startup, "PAutoTrackView");
}

} // namespace lumetra
