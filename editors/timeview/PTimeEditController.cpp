/*
 * Runs an editor whose views share one time scale: scroll position, zoom, transport and insert
 * cursors, and the switches of the tool bar. Changes arrive on two paths: update() takes reports
 * from the scale and from the controller's own values, told apart by tag, and answer() takes
 * messages and commands. Zoom commands end in setVisibleRange or zoomAround, which set the scale's
 * resolution, call updateRange to resize views and recompute cursors, and then scroll. Bits in
 * state_, above all kChanging, keep these paths from calling each other in circles. Settings are
 * read before the window opens and written before it closes.
 */
#include "editors/timeview/PTimeEditController.h"

#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/messaging/FMessenger.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommandManager.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/windows/UKeyCode.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "model/MModelServices.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

uint8_t gStationaryCursors = 0;
uint8_t gColorizeEventBackground = 1;
uint8_t gQuickZoom = 0;
constexpr const char* kPreferenceSection = "PTimeEditor";
// One time for all controllers, so zooming in one editor also puts off the delayed redraw in the
// others.
int32_t gLastChangeTime = 0;

// Every controller alive, for the redraw of all editor windows (main thread only).
std::vector<PTimeEditController*>& liveControllers()
{
    static std::vector<PTimeEditController*> controllers;
    return controllers;
}

// The value of "Window Zoom Factor" as it is used: not finite, or negative but not -1.0,
// reads as 0.0 (fit the range).
double storedZoomFactor(double value)
{
    // -1.0 passes because readSettings takes it for the scale's greatest resolution. NaN and -3.5
    // become 0.0, while 0.02 stays and is read as seconds per pixel.
    if (!std::isfinite(value) || (value < 0 && value != -1.0))
        return 0.0;
    return value;
}

UValue* newOnOff(bool on)
{
    auto* value = new UIntValue(0, 1);
    value->setType(UValue::kTypeOnOff);
    value->setValue(on ? 1 : 0);
    return value;
}

TTimeValue* newSecondsValue(bool allowNegative)
{
    return new TTimeValue(gSecondsDomain, allowNegative);
}

// Holds the window's drawing while a range changes, and puts the state back.
class DrawingHold {
public:
    explicit DrawingHold(UWindow* window) : window_(window)
    {
        // The earlier state is remembered, so a hold inside another hold leaves the outer one in
        // force.
        if (window_) {
            wasDeferred_ = window_->isUpdateDeferred();
            window_->setUpdateDeferred(true);
        }
    }
    void end(bool notify)
    {
        // The deferred reports are delivered while drawing is still held; the full update follows
        // once it is released.
        if (notify)
            FDependencies::getTable().flushDeferred(nullptr);
        if (!window_)
            return;
        window_->setUpdateDeferred(wasDeferred_);
        // Inside an outer hold the full update is left out, as drawing is still deferred then.
        if (notify && !wasDeferred_) {
            URect all;
            window_->getLocalRect(all);
            window_->update(all);
        }
        // Marks the hold as done, so the destructor doesn't put the state back twice; after an
        // early return the destructor does it alone.
        window_ = nullptr;
    }
    ~DrawingHold()
    {
        if (window_)
            window_->setUpdateDeferred(wasDeferred_);
    }

private:
    UWindow* window_;
    bool wasDeferred_ = false;
};

} // namespace

bool PTimeEditController::isStationaryCursors() { return gStationaryCursors != 0; }
void PTimeEditController::setStationaryCursors(bool on) { gStationaryCursors = on ? 1 : 0; }
bool PTimeEditController::isColorizeEventBackground() { return gColorizeEventBackground != 0; }
void PTimeEditController::setColorizeEventBackground(bool on)
{
    if ((gColorizeEventBackground != 0) == on)
        return;
    gColorizeEventBackground = on ? 1 : 0;
    redrawAllEditorWindows();
}
bool PTimeEditController::isQuickZoom() { return gQuickZoom != 0; }
void PTimeEditController::setQuickZoom(bool on) { gQuickZoom = on ? 1 : 0; }

namespace {

void colorizePreference(UValue* value, int32_t direction)
{
    // kFill copies the flag into the preference; otherwise the preference is written back through
    // the setter, which redraws all editor windows when the flag changes.
    if (direction == GPreferenceValue::kFill)
        value->setValue(gColorizeEventBackground);
    else
        PTimeEditController::setColorizeEventBackground(value->getValue() != 0);
}

// These names are what answerAction compares, so a command renamed here alone would reach no
// branch there.
const GKeyTableEntry kKeyTable[] = {
    {"Edit", "Autoscroll", UKeyCode('f', 0, 0)},
    {"Edit", "Snap On/Off", UKeyCode('j', 0, 0)},
    {"Zoom", "Zoom In", UKeyCode('h', 0, 0)},
    {"Zoom", "Zoom Out", UKeyCode('g', 0, 0)},
};

} // namespace

// The start-up hook "PTimeEditController": the editors' key commands, once a process.
bool startTimeEditors()
{
    GCommandManager::instance().registerKeyTable(kKeyTable, int32_t(std::size(kKeyTable)));
    return true;
}

// The editors' preferences, in each program's own (its hook follows the one above).
bool addTimeEditorPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    const char* transport[] = {tr("Transport"), nullptr};
    const char* display[] = {tr("Event Display"), nullptr};
    auto* stationary = new GPrefBoolValue(tr("Stationary Cursors"), &gStationaryCursors);
    stationary->setKey(kPreferenceSection, "Stationary Cursors");
    stationary->setDescription("Edit");
    manager->addPreference(stationary, transport, nullptr);
    auto* colorize = new GPrefBoolValue(tr("Colorize Event Background"), &gColorizeEventBackground);
    colorize->setChangeCallback(&colorizePreference, 0);
    colorize->setKey(kPreferenceSection, "Colorize Event Background");
    colorize->setDescription("General");
    manager->addPreference(colorize, display, nullptr);
    auto* quick = new GPrefBoolValue(tr("Quick Zoom"), &gQuickZoom);
    quick->setKey(kPreferenceSection, "Quick Zoom");
    quick->setDescription("Zoom");
    manager->addPreference(quick, display, nullptr);
    return true;
}

void registerTimeEditControllerHooks()
{
    static FInitializer start(&startTimeEditors, "PTimeEditController");
    static FInitializer preferences(&addTimeEditorPreferences, "PTimeEditController Preferences", "PTimeEditController",
                                    FHookScope::kProgram);
}
int32_t PTimeEditController::getLastChangeTime() { return gLastChangeTime; }
void PTimeEditController::noteChangeTime() { gLastChangeTime = UController::getMilliseconds(); }

PTimeEditController::PTimeEditController()
{
    transportPosition_ = TTime(gSecondsDomain, 0.0);
    zoomUndoStart_ = TTime(gSecondsDomain, 0.0);
    zoomUndoEnd_ = TTime(gSecondsDomain, 0.0);
    scale_ = new PTimeScale(this);
    // Reports of the scale come to update() by this link; the destructor undoes it before it lets
    // the scale go.
    scale_->addDependent(this);
    makeOwnValues();
}

// The scale and the values have to be this controller's own, because they report to one
// controller: the scale is cloned and pointed here, the values are made anew and given the other's
// contents. The scroll view, strips, snapper, zoom undo object and transport listening are not
// taken over.
PTimeEditController::PTimeEditController(const PTimeEditController& other)
    : GEditController(other), transportPixel_(other.transportPixel_), transportPosition_(other.transportPosition_),
      insertPixel_(other.insertPixel_), leftInset_(other.leftInset_), rightInset_(other.rightInset_),
      state_(other.state_), zoomUndoStart_(other.zoomUndoStart_), zoomUndoEnd_(other.zoomUndoEnd_)
{
    scale_ = static_cast<PTimeScale*>(other.scale_->clone());
    if (!scale_)
        scale_ = new PTimeScale(this);
    scale_->setController(this);
    scale_->addDependent(this);
    makeOwnValues();
    insertPosition_->setTime(other.insertPosition_->getTime());
    insertPosition_->setEnabled(other.insertPosition_->isEnabled());
    visibleStart_->setTime(other.visibleStart_->getTime());
    visibleEnd_->setTime(other.visibleEnd_->getTime());
    scroll_->setViewSize(other.scroll_->getViewSize());
    scroll_->setValue(other.scroll_->getValue());
    autoscroll_->setValue(other.autoscroll_->getValue());
    snap_->setValue(other.snap_->getValue());
}

void PTimeEditController::makeOwnValues()
{
    insertPosition_ = newSecondsValue(false);
    insertPosition_->setEnabled(false);
    // Own values reach the controller through the owner path only (the changes a user or
    // a notifying setter makes), never through their dependents.
    insertPosition_->setOwner(this, kInsertPositionTag);
    visibleStart_ = newSecondsValue(false);
    visibleStart_->setOwner(this, kVisibleRangeTag);
    visibleEnd_ = newSecondsValue(false);
    visibleEnd_->setOwner(this, kVisibleRangeTag);
    scroll_ = new UScrollValue();
    scroll_->setMax(kScrollMaximum);
    scroll_->setOwner(this, kScrollTag);
    autoscroll_ = makeSwitch(kAutoscrollTag, true);
    snap_ = makeSwitch(kSnapTag, false);
    if (UController* application = UController::getController())
        application->addIdleReceiver(this);
    liveControllers().push_back(this);
}

PTimeEditController::~PTimeEditController()
{
    std::erase(liveControllers(), this);
    // The lane headers' posts must not reach a controller that is gone.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    listenToTransport(false);
    if (UController* application = UController::getController())
        application->removeIdleReceiver(this);
    for (UValue* value : {static_cast<UValue*>(snap_), autoscroll_, static_cast<UValue*>(insertPosition_),
                          static_cast<UValue*>(scroll_), static_cast<UValue*>(visibleStart_),
                          static_cast<UValue*>(visibleEnd_), showInfo_, showOverview_, preview_, previewLoop_,
                          static_cast<UValue*>(mouseTime_)})
        if (value) {
            // A value may live on in a control that holds it too. Without its owner cleared, a
            // later change there would call this controller after its end.
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (zoomUndoObject_)
        zoomUndoObject_->release();
    if (snapper_)
        snapper_->release();
    if (scrollView_)
        scrollView_->release();
    for (UView* view : {overview_, infoView_, root_})
        if (view)
            view->release();
    scale_->removeDependent(this);
    if (scale_->getFollowController() == this)
        scale_->setFollowController(nullptr);
    // The scale too may outlive this object, so the pointers back to it are cleared before the
    // release.
    scale_->setController(nullptr);
    scale_->release();
}

UValue* PTimeEditController::makeSwitch(int32_t tag, bool on)
{
    // The starting value is set before the owner, so making a switch isn't taken for a change by
    // the user.
    UValue* value = newOnOff(on);
    value->setOwner(this, tag);
    return value;
}

void PTimeEditController::listenToTransport(bool on)
{
    // Leaving is always done: a device may still list a controller that thinks it left.
    if (on && listening_)
        return;
    listening_ = on;
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice) {
        if (on)
            device->addListener(this);
        else
            device->removeListener(this);
    }
}

bool PTimeEditController::transportRunning() const
{
    // The device hook, where there is one, stands in for the transport, here and wherever this
    // class fetches a position.
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
        return device->isRunning();
    return TGTransport::instance().getPlayState() == TGTransport::kRunning;
}

void PTimeEditController::setScrollView(UScrollView* view)
{
    if (view == scrollView_)
        return;
    // Retained before the old one is released, so the order is right even if the old view holds
    // the last reference to the new one.
    if (view)
        view->retain();
    if (scrollView_)
        scrollView_->release();
    scrollView_ = view;
    if (scrollView_) {
        // The view and the controller now share scroll_, so a drag of the scroll bar comes back
        // through update() as kScrollTag.
        scrollView_->setHScrollValue(scroll_);
        if (!isDetached())
            listenToTransport(true);
    }
}

int32_t PTimeEditController::clientWidth() const
{
    return scrollView_ ? scrollView_->getClientRect().getWidth() : 0;
}

void PTimeEditController::visibleRect(int32_t& left, int32_t& right) const
{
    left = scroll_->getValue();
    right = left + clientWidth();
}

void PTimeEditController::setScrollPosition(int32_t px)
{
    scroll_->setValue(std::max(0, px));
    // The view is given what scroll_ accepted, not px, so the two agree; a negative px has become
    // 0 before.
    if (scrollView_)
        scrollView_->setHScrollPosition(scroll_->getValue());
}

void PTimeEditController::scrollPixelIntoView(int32_t px)
{
    int32_t left = 0, right = 0;
    visibleRect(left, right);
    // Scrolls the least that shows px: in 100 .. 300, pixel 50 becomes the left edge, while pixel
    // 300 scrolls to 101 and so becomes the last one visible.
    if (px < left)
        setScrollPosition(px);
    else if (px >= right)
        setScrollPosition(px - (right - left) + 1);
}

const TTime& PTimeEditController::getInsertPosition() const { return insertPosition_->getTime(); }

bool PTimeEditController::isSnapOn() const { return snap_ && snap_->getValue() != 0; }

bool PTimeEditController::isInsertPositionEnabled() const { return insertPosition_->isEnabled(); }

// Calls f for the time views of all units, asking each unit for sub controllers until it gives
// null. The cast goes by way of GView and is allowed because isA has settled the class.
template <class F>
void PTimeEditController::forEachTimeView(F&& f)
{
    for (int32_t u = 0; u < countUnits(); ++u) {
        GEditUnitController* unit = getUnit(u);
        for (int32_t i = 0; unit; ++i) {
            GViewer* viewer = unit->getSubController(i);
            if (!viewer)
                break;
            if (viewer->isA("PTimeView"))
                f(static_cast<PTimeView*>(static_cast<GView*>(viewer)));
        }
    }
}

void PTimeEditController::moveTransportCursors(int32_t px)
{
    const bool redraw = getWindow() != nullptr;
    forEachTimeView([&](PTimeView* view) { view->setCursorPosition(px, redraw); });
}

void PTimeEditController::moveInsertCursors(int32_t px, bool show)
{
    insertPixel_ = px;
    // The edit units show it on their time views; other units draw it themselves.
    const bool redraw = getWindow() != nullptr;
    for (int32_t u = 0; u < countUnits(); ++u)
        if (GEditUnitController* unit = getUnit(u); unit && unit->isA("PEditUnitController")) {
            auto* edit = static_cast<PEditUnitController*>(unit);
            edit->showInsertCursor(show);
            edit->moveInsertCursor(px, redraw);
        }
}

void PTimeEditController::redrawUnits()
{
    for (int32_t u = 0; u < countUnits(); ++u)
        if (GEditUnitController* unit = getUnit(u))
            unit->redraw();
}

// The range the scale holds at the moment; getUnitsStart and getUnitsEnd ask the edit units
// instead, and updateCursorPixels copies their answer into the scale.
void PTimeEditController::getRangeStart(TTime& time) { scale_->getStart(time); }
void PTimeEditController::getRangeEnd(TTime& time) { scale_->getEnd(time); }

bool PTimeEditController::getFullRange(TTime& start, TTime& end)
{
    scale_->getStart(start);
    scale_->getEnd(end);
    return true;
}

void PTimeEditController::getUnitsStart(TTime& time)
{
    // Without edit units that report a range, the scale's own range stands.
    bool any = false;
    // The earliest start is searched downwards from this value, so it is also the latest result
    // possible; getUnitsEnd searches upwards from 0.
    TTime start(gSecondsDomain, 86400.0);
    for (int32_t u = 0; u < countUnits(); ++u)
        if (GEditUnitController* unit = getUnit(u); unit && unit->isA("PEditUnitController")) {
            TTime t(gSecondsDomain, 0.0);
            static_cast<PEditUnitController*>(unit)->getStart(t);
            if (t.isLess(start))
                start.setTime(t);
            any = true;
        }
    if (any)
        time.setTime(start);
    else
        scale_->getStart(time);
}

void PTimeEditController::getUnitsEnd(TTime& time)
{
    bool any = false;
    TTime end(gSecondsDomain, 0.0);
    for (int32_t u = 0; u < countUnits(); ++u)
        if (GEditUnitController* unit = getUnit(u); unit && unit->isA("PEditUnitController")) {
            TTime t(gSecondsDomain, 0.0);
            static_cast<PEditUnitController*>(unit)->getEnd(t);
            if (t.isGreater(end))
                end.setTime(t);
            any = true;
        }
    if (any)
        time.setTime(end);
    else
        scale_->getEnd(time);
}

bool PTimeEditController::getVisibleRange(TTime& start, TTime& end)
{
    if (!scrollView_)
        return false;
    const int32_t left = scroll_->getValue();
    scale_->pixelToTime(left, start);
    scale_->pixelToTime(left + clientWidth(), end);
    return true;
}

void PTimeEditController::updateCursorPixels()
{
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    getUnitsStart(start);
    getUnitsEnd(end);
    // The scale takes the units' extent before the pixels are worked out, so both cursors are
    // converted with the scale as it now stands.
    scale_->setStart(start);
    scale_->setEnd(end);
    scale_->timeToPixel(transportPosition_, transportPixel_);
    scale_->timeToPixel(getInsertPosition(), insertPixel_);
}

bool PTimeEditController::refreshTransportPixel()
{
    int32_t px = 0;
    scale_->timeToPixel(transportPosition_, px);
    if (px == transportPixel_)
        return false;
    transportPixel_ = px;
    return true;
}

void PTimeEditController::updateRange(bool redraw)
{
    // The order counts: scale range and cursor pixels first, then the view widths that rest on
    // that range, then the scroll bars that rest on the widths. The cursors are moved last, in
    // views of the final size.
    updateCursorPixels();
    // The views are as wide as the range, so that the scroll range covers it.
    forEachTimeView([](PTimeView* view) { view->sizeToTimeRange(); });
    if (scrollView_)
        scrollView_->updateScrollBars();
    moveTransportCursors(transportPixel_);
    moveInsertCursors(insertPixel_, isInsertPositionEnabled());
    if (redraw)
        redrawUnits();
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    if (getVisibleRange(start, end)) {
        // setTime keeps this quiet. A notifying setter would come back as kVisibleRangeTag and
        // start setVisibleRange, which calls this method again.
        visibleStart_->setTime(start);
        visibleEnd_->setTime(end);
    }
}

void PTimeEditController::fitRangeIfSmaller()
{
    if (!scrollView_)
        return;
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    getRangeStart(start);
    getRangeEnd(end);
    int32_t x0 = 0, x1 = 0;
    scale_->timeToPixel(start, x0);
    scale_->timeToPixel(end, x1);
    // A range of 600 pixels in a view of 800 is stretched to fill it; one of 900 is left alone. 64
    // bits keep the difference from overflowing.
    if (int64_t(x1) - x0 < clientWidth())
        setVisibleRange(start, end, true, false);
}

// Finds the resolution at which start .. end fills the view and scrolls to start. Returns false
// and leaves the scale alone when there is no scroll view, no width or no positive length.
bool PTimeEditController::setVisibleRange(const TTime& startTime, const TTime& endTime, bool notify, bool addMargin)
{
    TTime start = startTime, end = endTime;
    // The margin is a twentieth of the length on each side: 10 .. 30 becomes 9 .. 31, and 0 .. 20
    // becomes 0 .. 21, since the start stops at 0. Values of different domains can't be
    // subtracted, so those get no margin.
    if (addMargin && start.getDomain() == end.getDomain()) {
        const double length = end.getValue() - start.getValue();
        start.setValue(std::max(0.0, start.getValue() - length / 20.0));
        end.setValue(end.getValue() + length / 20.0);
    }
    if (!scrollView_)
        return false;
    const int32_t width = clientWidth();
    if (width <= 0)
        return false;
    // While this bit is set, update() ignores the reports of the scale, which would otherwise turn
    // the new resolution into a second updateRange. It stays up until hold.end has had its chance
    // to deliver the deferred reports.
    state_ |= kChanging;
    const TTimeDomain& domain = scale_->getScaleDomain();
    const double s = start.convertInto(domain), e = end.convertInto(domain);
    // Written as a negation so that NaN fails too.
    if (!(e - s > 0)) {
        state_ &= ~kChanging;
        return false;
    }
    DrawingHold hold(getWindow());
    // Scale units per pixel: 10 seconds across 1000 pixels give 0.01 on a scale in seconds.
    scale_->setResolution(double(float((e - s) / width)));
    updateRange(notify);
    // Converted after updateRange, with the new resolution; by then the views have the width that
    // the scroll position refers to.
    int32_t px = 0;
    scale_->timeToPixel(start, px);
    setScrollPosition(px);
    TTime visibleStart(gSecondsDomain, 0.0), visibleEnd(gSecondsDomain, 0.0);
    if (getVisibleRange(visibleStart, visibleEnd)) {
        visibleStart_->setTime(visibleStart);
        visibleEnd_->setTime(visibleEnd);
    }
    hold.end(notify);
    state_ &= ~kChanging;
    noteChangeTime();
    return true;
}

// Changes the resolution and keeps one time in place on screen: at its old distance from the left
// edge, or in the middle with centre.
bool PTimeEditController::zoomAround(const TTime& anchorTime, bool notify, bool centre, float resolution)
{
    if (!scrollView_)
        return false;
    state_ |= kChanging;
    TTime anchor = anchorTime;
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    getVisibleRange(start, end);
    // An anchor out of sight can't be held in place, so the middle takes over: with 10 .. 20
    // visible, 15.
    if (anchor.isLess(start) || anchor.isGreater(end))
        anchor = TTime(gSecondsDomain, (start.convertInto(gSecondsDomain) + end.convertInto(gSecondsDomain)) / 2);
    int32_t offset = 0;
    // Measured at the old resolution. If the anchor stood 300 pixels from the left edge and lands
    // at pixel 1200 after the zoom, the view scrolls to 900.
    if (!centre) {
        int32_t xa = 0, xs = 0;
        scale_->timeToPixel(anchor, xa);
        scale_->timeToPixel(start, xs);
        offset = xa - xs;
    }
    DrawingHold hold(getWindow());
    scale_->setResolution(resolution);
    updateRange(notify);
    int32_t xa = 0;
    scale_->timeToPixel(anchor, xa);
    int32_t px = xa - offset;
    if (centre) {
        // Read again, as the same pixels now span other times; x1 - x0 is the width of the view,
        // and half of it goes left of the anchor.
        TTime vs(gSecondsDomain, 0.0), ve(gSecondsDomain, 0.0);
        getVisibleRange(vs, ve);
        int32_t x0 = 0, x1 = 0;
        scale_->timeToPixel(vs, x0);
        scale_->timeToPixel(ve, x1);
        px = xa - (x1 - x0) / 2;
    }
    setScrollPosition(px);
    if (getVisibleRange(start, end)) {
        visibleStart_->setTime(start);
        visibleEnd_->setTime(end);
    }
    hold.end(notify);
    state_ &= ~kChanging;
    noteChangeTime();
    return true;
}

bool PTimeEditController::zoomBy(const TTime& anchor, float factor, bool notify, bool centre)
{
    // Resolution is time per pixel, so a factor below 1 zooms in and one above 1 zooms out.
    return zoomAround(anchor, notify, centre, float(scale_->getResolution() * factor));
}

void PTimeEditController::zoomStep(bool in)
{
    state_ |= kZooming;
    // The enabled insert cursor comes first as the point to centre on, the transport cursor
    // otherwise.
    const TTime anchor = isInsertPositionEnabled() ? getInsertPosition() : transportPosition_;
    zoomBy(anchor, in ? kZoomInFactor : kZoomOutFactor, true, true);
    state_ &= ~kZooming;
    // A redraw put off during the step can't wait for the end of a longer zoom, as the step is
    // over already; it is handed to the step delay in idle().
    if (state_ & kRedrawAfterZoom)
        state_ = (state_ & ~kRedrawAfterZoom) | kRedrawAfterStep;
}

void PTimeEditController::setZooming(bool on)
{
    if (on) {
        state_ |= kZooming;
        noteChangeTime();
        return;
    }
    state_ &= ~kZooming;
    // The zoom has ended: the redraw put off meanwhile is done now rather than at a later idle
    // call.
    if (state_ & kRedrawAfterZoom) {
        state_ &= ~kRedrawAfterZoom;
        redrawUnits();
        if (UWindow* window = getWindow())
            window->invalidateAll();
    }
}

void PTimeEditController::idle()
{
    // The bit set by loadAttributes lasts until the first idle call; up to then
    // setTransportPosition does not scroll, so the restored range stays.
    state_ &= ~kRestored;
    const int32_t since = UController::getMilliseconds() - gLastChangeTime;
    // The zoom still goes on but has paused for longer than the delay: the full redraw is done in
    // between, and the new change time starts the next wait.
    if ((state_ & kZooming) && (state_ & kRedrawAfterZoom) && since > kZoomRedrawDelay) {
        state_ &= ~kRedrawAfterZoom;
        redrawUnits();
        if (GEditUnitController* first = getUnit(0); first && first->getFrame() && first->getFrame()->getWindow()) {
            state_ &= ~kZooming;
            first->getFrame()->getWindow()->invalidateAll();
            state_ |= kZooming;
        }
        noteChangeTime();
    } else if ((state_ & kRedrawAfterStep) && since > kStepRedrawDelay) {
        state_ &= ~kRedrawAfterStep;
        redrawUnits();
        if (UWindow* window = getWindow())
            window->invalidateAll();
    }
}

void PTimeEditController::setAutoscroll(bool on) { autoscroll_->changeValue(on ? 1 : 0); }

// Takes a new position, moves the cursors and scrolls after them. A time on the pixel already
// shown changes nothing, not even the stored time, so callers that need the rest done anyway call
// invalidateTransportPixel() first.
void PTimeEditController::setTransportPosition(const TTime& time)
{
    int32_t px = 0;
    scale_->timeToPixel(time, px);
    if (px == transportPixel_)
        return;
    transportPosition_ = time;
    // No scrolling here. After a restore the cursors just move; with following suspended they move
    // only while the device is in edit mode and stopped, yet the pixel is noted either way.
    if (state_ & (kFollowSuspended | kRestored)) {
        bool move = true;
        if (!(state_ & kRestored)) {
            MTransportDeviceHook* device = MModelServices::instance().transportDevice;
            move = device && device->isEditModeOn() && device->isStopped();
        }
        if (move)
            moveTransportCursors(px);
        transportPixel_ = px;
        return;
    }
    const bool autoscroll = (state_ & kOpening) || (!(state_ & kAutoscrollStopped) && autoscroll_->getValue() != 0);
    if (!autoscroll || !scrollView_) {
        moveTransportCursors(px);
        transportPixel_ = px;
        return;
    }
    int32_t left = 0, right = 0;
    visibleRect(left, right);
    if (gStationaryCursors && !(state_ & kOpening)) {
        moveTransportCursors(px);
        transportPixel_ = px;
        // The view moves under a cursor held in the middle: at pixel 5000 in a view of 1000 it
        // scrolls to 4500. Pixel 200 would give -300, which setScrollPosition turns into 0.
        setScrollPosition(px - (right - left) / 2);
        return;
    }
    moveTransportCursors(px);
    const int64_t delta = int64_t(px) - transportPixel_;
    transportPixel_ = px;
    // A view of 1000 pixels at 0 has margin 99, so the page turns past pixel 901. Pixel 902,
    // running forward, scrolls to 803 and leaves the cursor 99 from the left edge.
    const int32_t margin = (state_ & kOpening) ? 0 : (right - left) / 10 - 1;
    if (px <= right - margin && (left <= 0 || px >= left))
        return;
    // Moving back, the cursor lands near the right edge instead: in 2000 .. 3000, pixel 1990
    // scrolls to 1089 and stands at 901. Opening just brings the pixel into view.
    if (state_ & kOpening)
        scrollPixelIntoView(px);
    else if (delta > 0)
        setScrollPosition(px - margin);
    else
        setScrollPosition(px - (right - left) + margin);
}

void PTimeEditController::setInsertPositionEnabled(bool on)
{
    if (on == isInsertPositionEnabled())
        return;
    autoscroll_->setEnabled(!on);
    insertPosition_->setEnabled(on);
    updateCursorPixels();
    if (on) {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        getRangeStart(start);
        getRangeEnd(end);
        // A position outside the range jumps to its start. The notification comes back through
        // update(), which refreshes insertPixel_ before it is used below.
        if (getInsertPosition().isLess(start) || getInsertPosition().isGreater(end))
            insertPosition_->setTimeAndNotify(start);
    }
    moveInsertCursors(insertPixel_, on);
}

void PTimeEditController::setStepInputMode(bool on, CmObject*)
{
    setInsertPositionEnabled(on);
}

void PTimeEditController::moveInsertPosition(const TTime& time)
{
    int32_t px = 0;
    scale_->timeToPixel(time, px);
    if (px == insertPixel_)
        return;
    // Set quietly, since this method does the scrolling and the cursor move itself.
    insertPosition_->setTime(time);
    int32_t left = 0, right = 0;
    visibleRect(left, right);
    if ((left > 0 && px < left) || px > right)
        scrollPixelIntoView(px);
    moveInsertCursors(px, true);
}

// Sets the insert position to time, held within the scale's range, and leaves scrolling and
// cursors to update(): in 0 .. 60, 75 becomes 60.
void PTimeEditController::limitToRange(const TTime& time)
{
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    getRangeStart(start);
    getRangeEnd(end);
    TTime t = time;
    if (t.isLess(start))
        t = start;
    else if (t.isGreater(end))
        t = end;
    insertPosition_->setTimeAndNotify(t);
}

bool PTimeEditController::setDetached(bool on)
{
    if (on == isDetached())
        return false;
    setStateBits(kDetached, on);
    if (on) {
        listenToTransport(false);
    } else {
        // Without a scroll view, listening waits for setScrollView. The current position is
        // fetched because the controller stopped listening while detached; it is only stored here,
        // no cursor moves.
        listenToTransport(scrollView_ != nullptr);
        if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
            transportPosition_ = device->getDisplayedPositionTime();
        else
            transportPosition_ = TGTransport::instance().getPosition();
    }
    return true;
}

void PTimeEditController::setUserScrolling(bool on)
{
    if (on) {
        state_ |= kUserScrolling;
        return;
    }
    state_ &= ~kUserScrolling;
    // Autoscroll comes back if the scrolling itself had switched it off in answer(); a switch the
    // user turned off stays off.
    if (state_ & kAutoscrollStopped) {
        state_ &= ~kAutoscrollStopped;
        setAutoscroll(true);
    }
}

void PTimeEditController::setFollowSuspended(bool on) { setStateBits(kFollowSuspended, on); }

void PTimeEditController::followTransport(bool on) { listenToTransport(on && !isDetached()); }

void PTimeEditController::getZoomUndo(TTime& start, TTime& end, CmObject*& object) const
{
    start = zoomUndoStart_;
    end = zoomUndoEnd_;
    object = zoomUndoObject_;
}

void PTimeEditController::setZoomUndoRange(const TTime& start, const TTime& end)
{
    zoomUndoStart_ = start;
    zoomUndoEnd_ = end;
}

void PTimeEditController::setZoomUndoObject(CmObject* object)
{
    // Retained first, so setting the same object again can't destroy it.
    if (object)
        object->retain();
    if (zoomUndoObject_)
        zoomUndoObject_->release();
    zoomUndoObject_ = object;
}

void PTimeEditController::setSnapper(CmObject* snapper)
{
    if (snapper)
        snapper->retain();
    if (snapper_)
        snapper_->release();
    snapper_ = snapper;
}

UValue* PTimeEditController::getShowInfoValue()
{
    if (!showInfo_) {
        FDefaults* settings = getSettings();
        showInfo_ = makeSwitch(kShowInfoTag, settings ? settings->getInt("Show Info") != 0 : true);
    }
    return showInfo_;
}

UValue* PTimeEditController::getShowOverviewValue()
{
    if (!showOverview_) {
        FDefaults* settings = getSettings();
        showOverview_ = makeSwitch(kShowOverviewTag, settings && settings->getInt("Show Overview") != 0);
    }
    return showOverview_;
}

namespace {

void replaceRetained(UView*& field, UView* view)
{
    if (view == field)
        return;
    if (view)
        view->retain();
    if (field)
        field->release();
    field = view;
}

bool isAttached(const UView* strip) { return strip && strip->getParent(); }

} // namespace

void PTimeEditController::setRootView(UView* view) { replaceRetained(root_, view); }
void PTimeEditController::setInfoView(UView* view) { replaceRetained(infoView_, view); }
void PTimeEditController::setOverviewView(UView* view) { replaceRetained(overview_, view); }

int32_t PTimeEditController::toolBarBottom() const
{
    if (!root_)
        return 0;
    CmLinkedList bars;
    root_->collectViews("UToolBar", bars);
    // The bottom of the first tool bar found under the root; without one, 0 puts a strip at the
    // top.
    return bars.getCount() > 0 ? static_cast<UView*>(bars.at(0))->getFrame().bottom : 0;
}

// Puts a strip in at top, or takes it out, and shifts the views under it. root_ and strip must be
// there; update() checks both.
void PTimeEditController::showStrip(UView* strip, bool on, int32_t top)
{
    constexpr int32_t kDown = UView::kShiftVertical | UView::kShiftTowardsEnd;
    if (on) {
        const int32_t height = strip->getFrame().getHeight();
        strip->setFrame(URect(0, top, root_->getWidth(), top + height), false);
        strip->retain(); // the root takes over this reference
        if (!root_->insertChildShifting(strip, 0, kDown))
            strip->release();
    } else if (root_->removeChildShifting(strip, 0, kDown)) {
        strip->release(); // the reference the root hands back
    }
    root_->invalidateAll();
}

UValue* PTimeEditController::getNamedValue(const char* name)
{
    if (!name)
        return nullptr;
    const CmStr key(name);
    if (key.compare("preview") == 0) {
        if (!preview_)
            preview_ = makeSwitch(kPreviewTag, false);
        return preview_;
    }
    if (key.compare("previewLoop") == 0) {
        if (!previewLoop_)
            previewLoop_ = makeSwitch(kPreviewLoopTag, false);
        return previewLoop_;
    }
    if (key.compare("mouseTimeValue") == 0) {
        if (!mouseTime_) {
            // It is given no owner, so its changes do not come to update() by a tag; its domain
            // follows when update() handles a report of the scale.
            mouseTime_ = new TTimeValue(scale_->getDisplayDomain(), true);
            mouseTime_->setEnabled(false);
            mouseTime_->setNoOffset(true);
        }
        return mouseTime_;
    }
    return nullptr;
}

void PTimeEditController::redrawAllEditorWindows()
{
    for (PTimeEditController* controller : liveControllers())
        if (UWindow* window = controller->getWindow())
            window->invalidateAll();
}

void PTimeEditController::initSettingsDefaults(FDefaults& section, bool withScale)
{
    section.initInt("Show Info", 1);
    section.initInt("Show Overview", 0);
    section.initDouble("Window Zoom Factor", 0.0);
    section.initInt("Auto Scroll OnOff", 1);
    section.initInt("Display Format", -1);
    section.initInt("Snap State", 1);
    section.initInt("Tool Selected", 0);
    section.initInt("Tool Option Selected", 0);
    section.initDouble("Insert Time", 0.0);
    if (withScale)
        PTimeScaleSnapValue::initSettings(section);
}

void PTimeEditController::deliverDeferred() { FDependencies::getTable().flushDeferred(nullptr); }

void PTimeEditController::readSettings(FDefaults& section)
{
    const int32_t format = section.getInt("Display Format");
    if (format >= 0 && isTimeDomainId(format)) {
        scale_->setDisplayFormat(format);
        insertPosition_->setDomain(scale_->getDisplayDomain());
    }
    if (section.getInt("PPQ Linear") != 0)
        scale_->setBarsBeatsLinear(nullptr, nullptr);
    snap_->setValue(section.getInt("Snap State") != 0 ? 1 : 0);
    autoscroll_->setValue(section.getInt("Auto Scroll OnOff") != 0 ? 1 : 0);
    const double factor = storedZoomFactor(section.getDouble("Window Zoom Factor"));
    if (factor != 0.0) {
        updateRange(false);
        // The factor is stored in seconds per pixel, so it still holds when the scale runs in
        // another domain than at the time of writing.
        const double resolution = factor == -1.0 ? scale_->getMaxResolution()
                                                 : TTime(gSecondsDomain, factor).convertInto(scale_->getScaleDomain());
        // Held until deliverDeferred() has run, or the scale's report would start an updateRange
        // of its own from update().
        state_ |= kChanging;
        scale_->setResolution(resolution);
        updateRange(false);
        if (isDetached()) {
            setScrollPosition(0);
        } else {
            // kOpening scrolls to the transport position even with autoscroll off, and the
            // invalidated pixel gets past the early return for an unchanged one.
            state_ |= kOpening;
            invalidateTransportPixel();
            if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
                setTransportPosition(device->getDisplayedPositionTime());
            else
                setTransportPosition(TGTransport::instance().getPosition());
        }
        state_ &= ~kOpening;
        deliverDeferred();
        state_ &= ~kChanging;
    } else {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        getRangeStart(start);
        getRangeEnd(end);
        setVisibleRange(start, end, false, false);
    }
    const int32_t tool = section.getInt("Tool Selected");
    if (tool > 0)
        if (GToolGroup* group = getToolGroup())
            group->setState(tool, section.getInt("Tool Option Selected"));
    scale_->loadSnapSettings(section);
}

void PTimeEditController::writeSettings(FDefaults& section)
{
    const double resolution = scale_->getResolution();
    // The greatest resolution is stored as the mark -1.0, not as a number; readSettings turns it
    // into whatever is the greatest then.
    if (std::abs(resolution - scale_->getMaxResolution()) <= 1e-07)
        section.setDouble("Window Zoom Factor", -1.0);
    else
        section.setDouble("Window Zoom Factor",
                          TTime(scale_->getScaleDomain(), resolution).convertInto(gSecondsDomain));
    section.setInt("Auto Scroll OnOff", autoscroll_->getValue());
    section.setInt("PPQ Linear", scale_->isBarsBeatsLinear() ? 1 : 0);
    section.setInt("Snap State", snap_->getValue());
    section.setInt("Display Format", scale_->getDisplayDomain().getId());
    scale_->saveSnapSettings(section);
    if (GToolGroup* group = getToolGroup()) {
        int32_t button = 0, option = 0;
        group->getState(button, option);
        section.setInt("Tool Selected", button);
        section.setInt("Tool Option Selected", option);
    }
    // What is on screen is stored, not the switch: a strip counts as shown when it has a parent.
    if (infoView_)
        section.setInt("Show Info", infoView_->getParent() ? 1 : 0);
    if (overview_)
        section.setInt("Show Overview", overview_->getParent() ? 1 : 0);
    section.setDouble("Insert Time", getInsertPosition().convertInto(gSecondsDomain));
}

bool PTimeEditController::saveAttributes(FAttributes& attributes)
{
    // The zoom and the switches go into a saved window layout only; otherwise the base class alone
    // writes.
    if (!UWindowManager::isLayoutInProgress())
        return GEditController::saveAttributes(attributes);
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    if (getVisibleRange(start, end)) {
        attributes.setFloat("Zoom Left", start.convertInto(gSecondsDomain));
        attributes.setFloat("Zoom Right", end.convertInto(gSecondsDomain));
    }
    attributes.setFloat("Zoom Factor",
                        TTime(scale_->getScaleDomain(), scale_->getResolution()).convertInto(gSecondsDomain));
    if (scale_->isBarsBeatsLinear())
        attributes.setInt("Is PPQLinear", 1);
    attributes.setInt("AutoscrollOnOff", autoscroll_->getValue());
    attributes.setInt("DisplayDomain", scale_->getDisplayDomain().getId());
    if (scale_->hasSnapValue())
        attributes.setInt("SnapMode", scale_->getSnapValue()->getValue());
    attributes.setInt("SnapOnOff", snap_->getValue());
    if (showInfo_ && infoView_)
        attributes.setInt("Infoview Visible", showInfo_->getValue());
    if (showOverview_ && overview_)
        attributes.setInt("Overview Visible", showOverview_->getValue());
    if (snapper_)
        attributes.storeMember("Snapper", snapper_);
    return GEditController::saveAttributes(attributes);
}

bool PTimeEditController::loadAttributes(FAttributes& attributes)
{
    if (!UWindowManager::isLayoutInProgress())
        return GEditController::loadAttributes(attributes);
    int32_t value = 0;
    if (attributes.getInt32("AutoscrollOnOff", value))
        autoscroll_->setValue(value != 0 ? 1 : 0);
    if (attributes.getInt32("DisplayDomain", value))
        scale_->setDisplayFormat(value);
    if (attributes.getInt32("SnapOnOff", value))
        snap_->setValue(value != 0 ? 1 : 0);
    // Zeroed, since value may still hold the last number read: a missing key has to mean 0, the
    // time-linear scale. saveAttributes writes the key only when it is 1.
    value = 0;
    attributes.getInt32("Is PPQLinear", value);
    if (value != 0)
        scale_->setBarsBeatsLinear(nullptr, nullptr);
    else
        scale_->setTimeLinear();
    if (attributes.getInt32("SnapMode", value) && scale_->hasSnapValue())
        scale_->getSnapValue()->setValue(value);
    if (attributes.getInt32("Infoview Visible", value))
        getShowInfoValue()->changeValue(value);
    if (attributes.getInt32("Overview Visible", value))
        getShowOverviewValue()->changeValue(value);
    if (snapper_)
        attributes.restoreMember("Snapper", snapper_);
    // Stops setTransportPosition from scrolling away from the range restored below, until the
    // first idle call.
    if (autoscroll_->getValue() != 0)
        state_ |= kRestored;
    GEditController::loadAttributes(attributes);
    // Done after the base class has loaded, and with both ends present; one alone gives no range.
    double left = 0, right = 0;
    if (attributes.getDouble("Zoom Left", left) && attributes.getDouble("Zoom Right", right))
        setVisibleRange(TTime(gSecondsDomain, left), TTime(gSecondsDomain, right), false, false);
    deliverDeferred();
    return true;
}

void PTimeEditController::onWindowResized(const URect& oldSize, const URect& newSize)
{
    if (oldSize.getWidth() != newSize.getWidth()) {
        updateRange(true);
        fitRangeIfSmaller();
    }
    const int32_t delta = newSize.getHeight() - oldSize.getHeight();
    if (delta != 0 && (state_ & (kWindowSizing | kMaximized)) && !(state_ & kSingleUnit)) {
        // kMaximized serves one height change and is spent here. kWindowSizing is down while the
        // difference is spread, 50 for a change from 600 to 650, and is then put back.
        state_ &= ~kMaximized;
        const bool sizing = (state_ & kWindowSizing) != 0;
        state_ &= ~kWindowSizing;
        spreadHeightChange(delta);
        if (sizing)
            state_ |= kWindowSizing;
    }
}

void PTimeEditController::update(CmObject* sender, int32_t hint)
{
    if (!sender || hint == UValue::kHintDestroyed)
        return;
    if (sender == scale_) {
        // A change made by this controller itself is finished by the method that set kChanging.
        if ((state_ & kChanging) || countUnits() == 0)
            return;
        if (scale_->getFlags() & PTimeScale::kOriginChanged)
            insertPosition_->setDomain(scale_->getDisplayDomain());
        DrawingHold hold(getWindow());
        updateRange(false);
        for (int32_t u = 0; u < countUnits(); ++u)
            if (GEditUnitController* unit = getUnit(u))
                unit->update(sender, hint);
        if (mouseTime_)
            mouseTime_->setDomain(scale_->getDisplayDomain());
        hold.end(true);
        return;
    }
    if (!sender->isA("UValue")) {
        GEditController::update(sender, hint);
        return;
    }
    auto* value = static_cast<UValue*>(sender);
    // A value of another owner may carry the same tag numbers, so it must not reach the switch.
    if (value->getOwner() != this)
        return;
    switch (value->getTag()) {
    case kInsertPositionTag: {
            updateCursorPixels();
        if (isInsertPositionEnabled() && scrollView_) {
            int32_t left = 0, right = 0;
            visibleRect(left, right);
            // The same margin as in setTransportPosition: in 0 .. 1000, pixel 950 scrolls to 851,
            // which leaves the insert cursor 99 from the left.
            const int32_t margin = (right - left) / 10 - 1;
            const int32_t px = insertPixel_;
            if (px > right - margin)
                setScrollPosition(px - margin);
            else if (left > 0 && px < left)
                setScrollPosition(px - (right - left) + margin);
        }
        moveInsertCursors(insertPixel_, isInsertPositionEnabled());
        break;
    }
    case kScrollTag: {
            TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        if (getVisibleRange(start, end)) {
            visibleStart_->setTime(start);
            visibleEnd_->setTime(end);
        }
        break;
    }
    case kVisibleRangeTag:
        setVisibleRange(visibleStart_->getTime(), visibleEnd_->getTime(), true, false);
        break;
    case kAutoscrollTag:
        // Using the switch after scrolling had stopped autoscroll ends that stop, with autoscroll
        // on.
        if (state_ & kAutoscrollStopped) {
            state_ &= ~kAutoscrollStopped;
            autoscroll_->setValue(1);
        }
        // A running transport brings the next position by itself; at rest the current one is
        // fetched and shown at once.
        if (!transportRunning()) {
            invalidateTransportPixel();
            if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
                setTransportPosition(device->getDisplayedPositionTime());
            else
                setTransportPosition(TGTransport::instance().getPosition());
        }
        break;
    case kSnapTag:
        for (int32_t u = 0; u < countUnits(); ++u) {
            FMessage message("Snap OnOff");
            message.setInt("Status", value->getValue());
            offerMessage(getUnit(u), &message);
        }
        break;
    case kZoomInTag:
    case kZoomOutTag:
        // A step is done only for a value other than 0, so a button going back to 0 does not zoom
        // again.
        if (value->getValue() != 0)
            zoomStep(value->getTag() == kZoomInTag);
        break;
    case kShowOverviewTag:
        // The overview goes below the info line if that is shown, else below the tool bar.
        // Comparing with the real state keeps a strip from being inserted twice.
        if (overview_ && root_ && (value->getValue() != 0) != isAttached(overview_))
            showStrip(overview_, value->getValue() != 0,
                      isAttached(infoView_) ? infoView_->getFrame().bottom : toolBarBottom());
        break;
    case kShowInfoTag:
        if (infoView_ && root_ && (value->getValue() != 0) != isAttached(infoView_)) {
            showStrip(infoView_, value->getValue() != 0, toolBarBottom());
            // The views under the line moved: each time view refreshes at idle.
            forEachTimeView([](PTimeView* view) { view->setViewerFlag(PTimeView::kRefreshPending, true); });
        }
        break;
    case kPreviewTag:
    case kPreviewLoopTag: {
        FMessage message(value->getTag() == kPreviewTag ? "Preview" : "Preview Loop");
        message.setInt("Active", value->getValue());
        // The active unit did not take it on, so the switch falls back to off.
        if (offerMessage(getActiveUnit(), &message) <= 0)
            value->setValue(0);
        break;
    }
    default:
        break;
    }
}

// Gives 0 when the message holds no action and 1 for a command that is done, or that could be done
// when query is set. A query must not carry out the command. Commands not known here go on to the
// base class.
int32_t PTimeEditController::answerAction(FMessage* message, bool query)
{
    CmObject* object = message->getObject("Action");
    if (!object || !object->isA("GAction"))
        return 0;
    auto* action = static_cast<GAction*>(object);
    if (action->is("Edit", "Autoscroll")) {
        if (!query)
            setAutoscroll(autoscroll_->getValue() == 0);
        return 1;
    }
    if (action->is("Edit", "Snap On/Off")) {
        // A query only asks: it answers and changes nothing.
        if (query)
            return snap_ ? 1 : 0;
        if (snap_)
            snap_->changeValue(snap_->getValue() == 0 ? 1 : 0);
        // Unlike the zoom commands, snap goes on to the base class after the switch, and that
        // answer is returned.
        return GEditController::handleOwnerMessage(message);
    }
    if (action->is("Zoom", "Zoom In") || action->is("Zoom", "Zoom Out")) {
        if (!query)
            zoomStep(action->is("Zoom", "Zoom In"));
        return 1;
    }
    if (action->is("Zoom", "Zoom Full")) {
        if (!query) {
            TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
            getFullRange(start, end);
            setVisibleRange(start, end, true, true);
        }
        return 1;
    }
    if (action->is("Zoom", "Zoom to Locators")) {
        if (!query) {
            TTime left = TGTransport::instance().getLeftLocator(), right = TGTransport::instance().getRightLocator();
            // The device's locators replace those of the transport where a device is present.
            // Equal or reversed ones make setVisibleRange return false, and the view stays.
            if (MTransportDeviceHook* device = MModelServices::instance().transportDevice) {
                left = device->getLocator(MTransportDeviceHook::kLeftLocatorTag);
                right = device->getLocator(MTransportDeviceHook::kRightLocatorTag);
            }
            setVisibleRange(left, right, true, true);
        }
        return 1;
    }
    if (const int32_t lane = answerLaneAction(action, message); lane != 0)
        return lane;
    if (action->is("Editors", "Show/Hide Infoview") || action->is("Editors", "Show/Hide Overview")) {
        UValue* value = action->is("Editors", "Show/Hide Infoview") ? getShowInfoValue() : getShowOverviewValue();
        if (!value)
            return -1;
        if (!query)
            value->changeValue(value->getValue() != 0 ? 0 : value->getMax());
        return 1;
    }
    return GEditController::handleOwnerMessage(message);
}

// handleMessage and handleOwnerMessage both end here. 1 means done, 0 not answered, and -1 known
// but refused or without a result. Branches that only take note of a message pass it on to the
// base class.
int32_t PTimeEditController::answer(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isID(kIdleMessage)) {
        idle();
        return 1;
    }
    if (message->is("Before Open")) {
        // In a layout restore loadAttributes brings the state, so the stored settings must not
        // overwrite it.
        if (!UWindowManager::isLayoutInProgress())
            if (FDefaults* settings = getSettings())
                readSettings(*settings);
        updateRange(true);
        fitRangeIfSmaller();
        if (countLanes() > 1)
            if (UView* container = getLaneContainer()) {
                std::vector<UView*> lanes;
                collectLanes(container, lanes);
                layoutLanes(container, lanes, false);
                addSeparators(container, lanes);
            }
        return GEditController::handleOwnerMessage(message);
    }
    if (message->is("WillScroll") || message->is("HorizontalScroll")) {
        // Scrolling by hand with autoscroll on would be undone by the next position. So it is
        // switched off, and the bit remembers why, which lets setUserScrolling(false), a Locate at
        // rest or the switch itself bring it back.
        if ((transportRunning() || (state_ & kUserScrolling)) && autoscroll_->getValue() != 0) {
            state_ |= kAutoscrollStopped;
            autoscroll_->setValue(0);
        }
        return GEditController::handleOwnerMessage(message);
    }
    if (message->is("Locate")) {
        CmObject* time = message->getObject("Time");
        if (!time || !time->isA("TTime"))
            return GEditController::handleOwnerMessage(message);
        // Positions are refused while opening and while the user scrolls, so the view isn't pulled
        // away.
        if (state_ & (kOpening | kUserScrolling))
            return -1;
        if (state_ & kDetached) {
            listenToTransport(false);
            return -1;
        }
        const bool running = transportRunning();
        // At rest, a Locate to the pixel already shown can still scroll back to it.
        if (!running && !(state_ & kAutoscrollStopped))
            invalidateTransportPixel();
        setTransportPosition(*static_cast<TTime*>(time));
        // With the transport at rest, the stop caused by scrolling ends and autoscroll is on for
        // the next start. This comes after the position is set, so the Locate itself moves the
        // cursor without scrolling.
        if (!running && (state_ & kAutoscrollStopped)) {
            state_ &= ~kAutoscrollStopped;
            autoscroll_->setValue(1);
        }
        return 1;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery))
        return answerAction(message, message->isID(kActionQuery));
    if (message->is("GetSnapRange")) {
        CmObject* result = message->getObject("Result");
        // -1 tells the asker there is no snap range: snap is off, or there is no time to fill in.
        if (!isSnapOn() || !result || !result->isA("TTime"))
            return -1;
        auto* time = static_cast<TTime*>(result);
        // A focused time view answers with its own snap unit; the scale's length serves where none
        // has the focus.
        if (GEditUnitController* unit = getActiveUnit())
            if (GViewer* view = unit->getFocusView(); view && view->isA("PTimeView"))
                return static_cast<PTimeView*>(static_cast<GView*>(view))->getSnapUnit(*time) ? 1 : -1;
        *time = TTime(scale_->getDisplayDomain(), scale_->getSnapUnitLength());
        return 1;
    }
    if (message->is("Before Close")) {
        // Done before the strips are let go: writeSettings skips a strip that is null, and its
        // hidden state would not be stored.
        if (FDefaults* settings = getSettings())
            writeSettings(*settings);
        // Strips that are not shown are let go.
        if (infoView_ && !isAttached(infoView_))
            setInfoView(nullptr);
        if (overview_ && !isAttached(overview_))
            setOverviewView(nullptr);
        return GEditController::handleOwnerMessage(message);
    }
    if (message->is("WorkArea Insets")) {
        applyInsets(message);
        return 1;
    }
    if (message->isID(3) || message->isID(4)) {
        // Message 3 sets the bit and 4 clears it; between them onWindowResized spreads height
        // changes.
        setStateBits(kWindowSizing, message->isID(3));
        return GEditController::handleOwnerMessage(message);
    }
    if (message->is("MaximizeWindow") || message->is("MinimizeWindow")) {
        state_ |= kMaximized;
        return GEditController::handleOwnerMessage(message);
    }
    return GEditController::handleOwnerMessage(message);
}

void PTimeEditController::applyInsets(FMessage* message)
{
    // A negative inset keeps the current one; a missing one counts as 0.
    const int32_t left = message->getInt("InsetLeft"), right = message->getInt("InsetRight");
    // With 40 and 10 in force, a message of 60 and -1 gives 60 and 10, so dl is 20 and dr 0.
    const int32_t newLeft = left < 0 ? leftInset_ : left, newRight = right < 0 ? rightInset_ : right;
    if (newLeft == leftInset_ && newRight == rightInset_)
        return;
    const int32_t dl = newLeft - leftInset_, dr = newRight - rightInset_;
    // Taken at once: a unit that moves its display while following tells the insets again,
    // and must find them already moved.
    leftInset_ = newLeft;
    rightInset_ = newRight;
    // The ruler's container: three levels above the ruler (scroll view, its content area).
    UView* box = ruler_ ? ruler_->getParent() : nullptr;
    while (box && box->getName().compare("TimeScale") != 0)
        box = box->getParent();
    if (box) {
        URect f = box->getFrame();
        // The left edge moves right by dl and the right edge left by dr, so a growing inset
        // narrows the box.
        f.left += dl;
        f.right -= dr;
        box->setFrame(f, true);
    }
    if (bottomBar_ && dl != 0) {
        URect f = bottomBar_->getFrame();
        f.left += dl;
        bottomBar_->setFrame(f, true);
    }
    CmObject* sender = message->getObject("Sender");
    // The unit that sent the message is passed over, so its own change doesn't come back to it.
    for (int32_t u = 0; u < countUnits(); ++u)
        if (GEditUnitController* unit = getUnit(u); unit && unit != sender && unit->isA("PEditUnitController"))
            static_cast<PEditUnitController*>(unit)->applyInsets(dl, dr);
    updateRange(true);
    fitRangeIfSmaller();
}

namespace {
PTimeEditController::SnapperFactory gSnapperFactory = nullptr;
}

void PTimeEditController::setSnapperFactory(SnapperFactory factory) { gSnapperFactory = factory; }
PTimeEditController::SnapperFactory PTimeEditController::getSnapperFactory() { return gSnapperFactory; }

bool PTimeEditController::handleMessage(FMessage* message)
{
    const int32_t result = answer(message);
    // The answer is also stored in the message, because the bool can't tell 1 from -1: both count
    // as handled.
    setMessageAnswer(message, result);
    return result != 0;
}

int32_t PTimeEditController::handleOwnerMessage(FMessage* message) { return answer(message); }

void registerTimeEditControllerClasses()
{
    registerClass<PTimeEditController>(GEditController::classRecord(),
                                       &createDefaultInstance<PTimeEditController>);
}

} // namespace lumetra
