/*
 * Moves a time or a pixel position to the grid, to event edges, to the transport cursor, or to the
 * nearest of these, depending on a mode value. snapPoint() converts a pixel to a time and passes
 * it to snapTime(), which builds a candidate for each target of the mode and keeps the one closest
 * to the unsnapped time. Event candidates come from a search through the time view's contexts, in
 * seconds, that leaves out the selection during an ordinary drag. Event and cursor candidates
 * count only within a pixel distance on the time scale, while the grid has no such limit. The mode
 * value is shared between a snapper and its copies, and the zero-crossing switch is shared by all
 * snappers.
 */
#include "editors/eventframework/PSnapper.h"

#include <typeinfo>
#include <algorithm>
#include <cmath>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MTrackEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

namespace {

// The mode is the index into this list, so the order of the names must match the mode numbers.
const char* const kModeNames[PSnapper::kModeCount] = {
    "Grid", "Events", "Shuffle", "Magnetic Cursor", "Grid + Cursor", "Events + Cursor", "Events + Grid + Cursor",
};

// Null until initialize() has added the preference; holds its own reference.
UValue* gZeroCrossing = nullptr;

// Option, command or control.
constexpr uint32_t kSelectionSnapKeys = 0x2 | 0x4 | 0x8;

bool transportRuns() { return TGTransport::instance().getState() == TGTransport::kRunning; }

// Whichever lies nearer to the unsnapped value; the first on a tie.
double nearer(double first, double second, double unsnapped)
{
    return std::fabs(second - unsnapped) < std::fabs(first - unsnapped) ? second : first;
}

// The result is written in the domain the time already has, so the caller's domain never changes.
void setFromGlobal(TTime& time, double global)
{
    time.setValue(TTime(gSecondsDomain, global).convertInto(time.getDomain()));
}

} // namespace

// Without an owner there is no mode value: getMode() then answers kGrid, setMode() does nothing
// and the snap switch counts as off.
PSnapper::PSnapper(GEditUnitController* owner, bool searchChildViews)
    : PTimeSnapper(owner), searchChildViews_(searchChildViews)
{
    if (!owner)
        return;
    modeValue_ = new UStringListValue();
    for (const char* name : kModeNames)
        modeValue_->appendString(tr(name));
    modeValue_->setValue(kGrid);
    modeValue_->setOwner(this, kModeTag);
}

PSnapper::~PSnapper()
{
    if (modeValue_) {
        // A copy shares the value but is not its owner, so destroying the copy must not cut the
        // original off from its change messages.
        if (modeValue_->getOwner() == this)
            modeValue_->setOwner(nullptr, 0);
        modeValue_->release();
    }
}

// The mode value is shared, not duplicated: a mode set through either snapper shows in both, and
// the owner stays the original.
PSnapper::PSnapper(const PSnapper& other)
    : PTimeSnapper(other), modeValue_(other.modeValue_), searchChildViews_(other.searchChildViews_)
{
    if (modeValue_)
        modeValue_->retain();
}

// Only an exact PSnapper is copied; a derived object gets null instead of a copy cut down to this
// class.
CmObject* PSnapper::clone() const { return typeid(*this) == typeid(PSnapper) ? new PSnapper(*this) : nullptr; }

int32_t PSnapper::getMode() const { return modeValue_ ? modeValue_->getValue() : kGrid; }

void PSnapper::setMode(int32_t mode)
{
    if (modeValue_)
        modeValue_->changeValue(std::clamp(mode, 0, kModeCount - 1));
}

// A change of the mode value arrives here because the constructor made this object its owner. It
// turns the scale's snap flag on for the modes with a grid and for shuffle, and off for the
// others.
void PSnapper::update(CmObject* sender, int32_t hint)
{
    if (!modeValue_ || sender != modeValue_) {
        PTimeSnapper::update(sender, hint);
        return;
    }
    PTimeEditController* controller = getEditController();
    PTimeScale* scale = controller ? controller->getTimeScale() : nullptr;
    if (!scale)
        return;
    const int32_t mode = getMode();
    const bool grid = mode == kGrid || mode == kShuffle || mode == kGridCursor || mode == kEventsGridCursor;
    scale->setFlags(PTimeScale::kSnapLocate, grid);
}

bool PSnapper::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Mode", getMode());
    return true;
}

bool PSnapper::loadAttributes(FAttributes& attributes)
{
    int64_t mode = 0;
    // Clamped as 64 bits before the cast: 4294967296 would otherwise narrow to 0, but becomes the
    // last mode. Without a stored "Mode" the current one stays.
    if (modeValue_ && attributes.getInt64("Mode", mode))
        setMode(int32_t(std::clamp<int64_t>(mode, 0, kModeCount - 1)));
    return true;
}

// True also guarantees an edit controller, which snapTime() and snapPoint() rely on when they use
// it without a test.
bool PSnapper::isSnapSwitchOn() const
{
    PTimeEditController* controller = getEditController();
    return modeValue_ && controller && controller->isSnapOn();
}

bool PSnapper::isShuffleMode() { return isSnapSwitchOn() && getMode() == kShuffle; }

bool PSnapper::isZeroCrossingSnap() { return gZeroCrossing && gZeroCrossing->getValue() != 0; }

UValue* PSnapper::getZeroCrossingValue() { return gZeroCrossing; }

bool PSnapper::isWithinCatchRange(const TTime& a, const TTime& b) const
{
    PTimeEditController* controller = getEditController();
    PTimeScale* scale = controller ? controller->getTimeScale() : nullptr;
    if (!scale)
        return false;
    int32_t xa = 0, xb = 0;
    scale->timeToPixel(a, xa);
    scale->timeToPixel(b, xb);
    // Measured in pixels, so the range in time shrinks as the view zooms in. The difference is
    // taken in 64 bits because two far-apart 32-bit positions could overflow it.
    return std::llabs(int64_t(xa) - int64_t(xb)) <= kCatchPixels;
}

// On failure the time is left untouched; callers use this to fall back on the unsnapped value.
bool PSnapper::catchTime(const TTime& candidate, TTime& time) const
{
    if (!isWithinCatchRange(candidate, time))
        return false;
    time.setValue(candidate.convertInto(time.getDomain()));
    return true;
}

bool PSnapper::cursorTime(TTime& time) const
{
    PTimeEditController* controller = getEditController();
    if (!controller)
        return false;
    time.setTime(controller->getTransportPosition());
    return true;
}

// Returns false only in shuffle mode with snapping on. Elsewhere true means the time may be used,
// even if nothing was near enough to move it. Directions other than 1 and 2 count as 0.
bool PSnapper::snapTime(TTime& time, CmObject* drag, int32_t direction)
{
    const int32_t towards = direction == 1 || direction == 2 ? direction : 0;
    PTimeEditController* controller = getEditController();
    if (!isSnapSwitchOn()) {
        if (time.getValue() < 0.0)
            time.setValue(0.0);
        return true;
    }
    PTimeScale* scale = controller->getTimeScale();
    // Kept before any candidate is worked out, since the distances are compared from here.
    const double unsnapped = time.getValue();
    TTime cursor;
    cursorTime(cursor);
    switch (getMode()) {
    case kGrid:
        scale->snapToGrid(time, towards);
        return true;
    case kEvents: {
        TTime events(time);
        if (snapToEvents(events, drag))
            catchTime(events, time);
        return true;
    }
    case kShuffle:
        return false;
    case kMagneticCursor:
        // The cursor attracts only while the transport is not running; the combined modes follow
        // the same rule.
        if (!transportRuns())
            catchTime(cursor, time);
        return true;
    case kGridCursor: {
        TTime grid(time);
        scale->snapToGrid(grid, towards);
        // From here only the number is used, so it has to be in the domain of the time it is
        // compared with.
        grid.setValue(grid.convertInto(time.getDomain()));
        if (transportRuns()) {
            time.setValue(grid.getValue());
            return true;
        }
        TTime caught(time);
        // With the time at 10.0, the grid at 10.5 and a caught cursor at 9.8, the distances are
        // 0.5 and 0.2, so the cursor wins. A tie goes to the grid.
        if (catchTime(cursor, caught))
            time.setValue(nearer(grid.getValue(), caught.getValue(), unsnapped));
        else
            time.setValue(grid.getValue());
        return true;
    }
    case kEventsCursor: {
        TTime events(time);
        const bool eventCounts = snapToEvents(events, drag) && isWithinCatchRange(events, time);
        if (transportRuns()) {
            if (eventCounts)
                time.setValue(events.getValue());
            return true;
        }
        TTime caught(time);
        const bool cursorCaught = catchTime(cursor, caught);
        if (cursorCaught && eventCounts)
            time.setValue(nearer(caught.getValue(), events.getValue(), unsnapped));
        else if (eventCounts)
            time.setValue(events.getValue());
        else
            time.setValue(caught.getValue());
        return true;
    }
    case kEventsGridCursor: {
        TTime events(time), grid(time);
        const bool found = snapToEvents(events, drag);
        scale->snapToGrid(grid, towards);
        grid.setValue(grid.convertInto(time.getDomain()));
        // Two rounds: the event against the grid, then the winner against the cursor. For 10.0
        // with an event at 10.3, the grid at 9.6 and the cursor at 10.1, the event beats the grid
        // and the cursor then beats the event.
        if (found && isWithinCatchRange(time, events))
            grid.setValue(nearer(events.getValue(), grid.getValue(), unsnapped));
        if (transportRuns()) {
            time.setValue(grid.getValue());
            return true;
        }
        TTime caught(time);
        if (catchTime(cursor, caught))
            time.setValue(nearer(grid.getValue(), caught.getValue(), unsnapped));
        else
            time.setValue(grid.getValue());
        return true;
    }
    default:
        return true;
    }
}

bool PSnapper::snapPoint(int32_t& x, CmObject* drag)
{
    if (modeValue_ && getMode() == kShuffle)
        return false;
    if (!isSnapSwitchOn())
        return true;
    PTimeScale* scale = getEditController()->getTimeScale();
    TTime t(scale->getScaleDomain(), 0.0);
    scale->pixelToTime(x, t);
    snapTime(t, drag, 0);
    scale->timeToPixel(t, x);
    return true;
}

// The focus view is preferred; otherwise the first time view among the sub-controllers is taken.
// The isA tests are what make the static casts valid.
MTimeView* PSnapper::findTimeView() const
{
    GEditUnitController* owner = getUnit();
    if (!owner)
        return nullptr;
    if (GViewer* focus = owner->getFocusView(); focus && focus->isA("MTimeView"))
        return static_cast<MTimeView*>(focus);
    for (int32_t i = 0; i < owner->countSubControllers(); ++i)
        if (GViewer* viewer = owner->getSubController(i); viewer && viewer->isA("MTimeView"))
            return static_cast<MTimeView*>(viewer);
    return nullptr;
}

// The selection is normally excluded so that dragged events do not snap to their own edges. Null
// excludes nothing: with a tool other than the select tool, with a snap key held where the
// controller allows it, or when the drag comes from another view.
const CmContainer* PSnapper::excludedEvents(MTimeView* view, CmObject* drag) const
{
    if (GTool* tool = view->getTool(); tool && !tool->isA("GSelectTool"))
        return nullptr;
    PTimeEditController* controller = getEditController();
    if (controller && controller->hasSelectionSnapModifier()) {
        UController* application = UController::getController();
        if (application && (application->getModifiers() & kSelectionSnapKeys))
            return nullptr;
    }
    if (drag && drag->isA("UDragPack") && !static_cast<UDragPack*>(drag)->isSource(view))
        return nullptr;
    return view->getSelection();
}

bool PSnapper::snapToEvents(TTime& time, CmObject* drag)
{
    MTimeView* view = findTimeView();
    if (!view)
        return false;
    const CmContainer* excluded = excludedEvents(view, drag);
    const double t = time.convertInto(gSecondsDomain);
    if (!searchChildViews_) {
        double r = 0.0;
        if (!findNearestEventEdge(view, excluded, t, r))
            return false;
        setFromGlobal(time, r);
        return true;
    }
    // Time zero is the starting candidate, at distance t, so a child's edge must lie nearer than
    // that to replace it.
    double best = 0.0, bestDistance = t;
    bool found = false;
    CmIterator* children = view->getChildIterator();
    while (CmObject* child = children ? children->next() : nullptr) {
        if (!child->isA("MTimeView"))
            continue;
        double r = 0.0;
        if (!findNearestEventEdge(static_cast<MTimeView*>(child), excluded, t, r))
            continue;
        found = true;
        if (std::fabs(r - t) < bestDistance) {
            best = r;
            bestDistance = std::fabs(r - t);
        }
    }
    // The iterator belongs to this function. A null one skips the loop and ends as not found.
    delete children;
    if (!found)
        return false;
    setFromGlobal(time, best);
    return true;
}

// True means that at least one event was looked at, not that an edge won. For t = 3.0 and a single
// event from 7.0 to 8.0, both distances exceed 3.0, so the result stays 0.0 and the return is
// true. Callers then apply the catch range.
bool PSnapper::findNearestEventEdge(MTimeView* view, const CmContainer* excluded, double t, double& result) const
{
    result = 0.0;
    double bestDistance = t;
    if (MEditContext* current = view->currentContext()) {
        MEvent* track = current->getTrackEvent();
        // The flag on the current context's track switches event snapping off for the whole view,
        // not just for that track.
        if (track && track->isA("MTrackEvent") &&
            (static_cast<MTrackEvent*>(track)->getTrackFlags() & kNoEventSnapTrack))
            return false;
    }
    bool found = false;
    auto consider = [&](double candidate) {
        const double distance = std::fabs(candidate - t);
        if (distance < bestDistance) {
            result = candidate;
            bestDistance = distance;
        }
    };
    // An empty selection excludes nothing, so the lookup for each event is saved.
    if (excluded && excluded->isEmpty())
        excluded = nullptr;
    for (int32_t index = 0; index < view->countContexts(); ++index) {
        MEditContext* context = view->contextAt(index);
        MAccessor* events = view->createEventIterator(MAccessor::kRead, context);
        if (!events)
            continue;
        events->first();
        while (MEvent* event = events->next()) {
            if (excluded && excluded->contains(event))
                continue;
            found = true;
            const double start = context->eventStartToGlobal(event);
            consider(start);
            consider(context->eventEndToGlobal(event));
            if (event->getSnapPoint() != 0.0)
                consider(context->eventPositionToGlobal(event, event->getSnapPoint()));
            // Relies on events coming in order of start: later ones would begin even further away.
            // The test comes after the edges are considered because the first start past t may be
            // the nearest. With t = 5 and starts at 4, 6 and 9, the event at 6 is still measured
            // and the one at 9 is not.
            if (start > t)
                break;
        }
        events->release();
    }
    return found;
}

// The start-up hook "PSnapper": the zero-crossing switch and its preference.
bool PSnapper::initialize()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    auto* preference = new GPreferenceValue(0, tr("Snap to Zero Crossing"), nullptr);
    preference->setKey("Audio", "Snap to Zero Crossing");
    preference->setDescription("Func");
    const char* folder[] = {tr("Audio"), nullptr};
    // Held here too: the switch outlives the preference tree.
    UValue* value = preference->getValue();
    // Retained before the preference is handed over, so the value can still be used or released
    // whatever addPreference() does with it.
    value->retain();
    if (!manager->addPreference(preference, folder, nullptr)) {
        value->release();
        return true;
    }
    // A repeated start replaces the earlier value, whose reference is given back first.
    if (gZeroCrossing)
        gZeroCrossing->release();
    gZeroCrossing = value;
    return true;
}

void registerSnapperClasses()
{
    registerClass<PSnapper>(PTimeSnapper::classRecord(), &createDefaultInstance<PSnapper>);
}

// The hook object is a function-local static, so it is constructed once however often this is
// called.
void registerSnapperHooks()
{
    // The preference goes into each program's own preferences.
    static FInitializer start(&PSnapper::initialize, "PSnapper", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
