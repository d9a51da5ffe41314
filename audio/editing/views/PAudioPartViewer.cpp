/*
 * Places the audio events of the edited parts by time scale and lane scale, and turns presses into
 * sync-point drags or preview playback. A press reaches createManipulator, which picks a
 * manipulator whose track loop calls back into the viewer's drag steps or into its controller.
 * Changes to the contexts and scales arrive in update, which refits or redraws. The info line is
 * not touched at once: kRefreshPending is set, and the deferred refresh runs refreshSelectionInfo.
 * Lanes have to be fitted before the height, because the height is computed from the row count.
 */
#include "audio/editing/views/PAudioPartViewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/views/MAudioPartEditController.h"
#include "audio/editing/views/PAudioEventMenu.h"
#include "editors/eventframework/MEventDisplay.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

UTranslatedString gMoveSyncPoint{"Move Sync Point"};

// The modifier keys held at the moment of the call, or 0 when there is no application controller.
uint32_t currentModifiers()
{
    UController* application = UController::getController();
    return application ? application->getModifiers() : 0;
}

// The sync-point drag: begin, move and end are the viewer's steps.
class SyncPointManipulator : public GManipulator {
public:
    SyncPointManipulator(PAudioPartViewer* viewer, const UPoint& where) : GManipulator(viewer, where, 0) {}
    CmObject* clone() const override { return nullptr; }
    // Expects beginSyncDrag to have succeeded already. Shift is read again on each pass, so
    // snapping can be switched on or off in the middle of a drag.
    bool track() override
    {
        auto* viewer = static_cast<PAudioPartViewer*>(getView());
        UPoint mouse = getStartPoint();
        while (nextPass(mouse))
            viewer->moveSyncDrag(mouse, currentModifiers() & UKeyCode::kShift);
        viewer->endSyncDrag(mouse, currentModifiers() & UKeyCode::kShift);
        // The drag did its own work.
        return false;
    }
};

// The play and scrub tools: the controller plays while the button is held (the play tool
// with Option held at the click plays on after the release).
class PreviewManipulator : public GManipulator {
public:
    enum Kind { kSpeaker, kScrub };
    PreviewManipulator(PAudioPartViewer* viewer, const UPoint& where, Kind kind, bool keepPlaying)
        : GManipulator(viewer, where, 0), kind_(kind), keepPlaying_(keepPlaying)
    {
    }
    CmObject* clone() const override { return nullptr; }
    // Playback was started before this object was made; the loop only keeps it going until the
    // release. For kSpeaker the loop body does nothing and merely waits, for kScrub each pass
    // moves the scrub position.
    bool track() override
    {
        auto* viewer = static_cast<PAudioPartViewer*>(getView());
        MAudioPartEditController* owner = viewer->getOwner();
        if (!owner)
            return false;
        UPoint mouse = getStartPoint();
        while (nextPass(mouse))
            if (kind_ == kScrub)
                owner->scrubTo(mouse.x);
        // A scrub is ended in every case; keepPlaying_ only matters for the play tool.
        if (kind_ == kScrub)
            owner->endScrub();
        else if (!keepPlaying_)
            owner->stopSpeaker();
        return false;
    }

private:
    Kind kind_;
    bool keepPlaying_;
};

// A press that does nothing: the play tool beside an audio event, or a preview that did not
// start.
class IdleManipulator : public GManipulator {
public:
    explicit IdleManipulator(PAudioPartViewer* viewer, const UPoint& where) : GManipulator(viewer, where, 0) {}
    CmObject* clone() const override { return nullptr; }
    bool track() override { return false; }
};

// Compares the class name itself, so a tool derived from the named class does not match, unlike
// the isA test used for the select tool. A null tool matches nothing.
bool isExactly(const GTool* tool, const char* className)
{
    return tool && std::strcmp(tool->getClassName(), className) == 0;
}

} // namespace

PAudioPartViewer::PAudioPartViewer() { init(); }

PAudioPartViewer::PAudioPartViewer(const URect& frame, const MEditContextHolder& holder, MAudioPartEditController* owner)
    : MEventViewer(frame, holder), owner_(owner)
{
    init();
}

// Goes through the setters instead of copying the pointers, so that the copy holds its own
// references and is registered as a dependent itself. The destructor gives both back for each
// viewer separately.
PAudioPartViewer::PAudioPartViewer(const PAudioPartViewer& other) : MEventViewer(other), state_(other.state_)
{
    init();
    setLaneScale(other.laneScale_);
    setDataZoom(other.dataZoom_);
}

// Shared by all the constructors. Lane numbers increase downwards, hence kValuesGrowDown.
void PAudioPartViewer::init()
{
    setOption(kValuesGrowDown, true);
    // The audio rows' image (fades, volume lines, sync points) once audio editing installed it.
    setEventImage(PAudioTrackView::makeEventImage(this));
}

// Setting null removes this viewer from the dependents of both objects and releases them, so
// neither can notify a destroyed view.
PAudioPartViewer::~PAudioPartViewer()
{
    setLaneScale(nullptr);
    setDataZoom(nullptr);
}

void PAudioPartViewer::setLaneScale(UScale* scale)
{
    // Needed for more than speed: the old scale is released before the new one is retained, so
    // setting the same scale again could otherwise drop its last reference.
    if (scale == laneScale_)
        return;
    if (laneScale_) {
        laneScale_->removeDependent(this);
        laneScale_->release();
    }
    laneScale_ = scale;
    if (laneScale_) {
        laneScale_->retain();
        laneScale_->addDependent(this);
    }
}

// Follows the same order as setLaneScale: stop observing, release, then retain and observe the new
// value. Null is allowed and leaves the zoom factor at 1.0.
void PAudioPartViewer::setDataZoom(UZoomValue* zoom)
{
    if (zoom == dataZoom_)
        return;
    if (dataZoom_) {
        dataZoom_->removeDependent(this);
        dataZoom_->release();
    }
    dataZoom_ = zoom;
    if (dataZoom_) {
        dataZoom_->retain();
        dataZoom_->addDependent(this);
    }
}

double PAudioPartViewer::getDataZoomFactor() const { return dataZoom_ ? dataZoom_->getZoom() : 1.0; }

double PAudioPartViewer::zoom() const { return laneScale_ ? laneScale_->getZoom() : 1.0; }

// --- Lanes -------------------------------------------------------------------------------------

int32_t PAudioPartViewer::findHighestLane() const
{
    int32_t highest = 0;
    // newEventAccessor is not const, though the accessor is only used for reading here.
    auto* self = const_cast<PAudioPartViewer*>(this);
    for (int32_t i = 0; i < countContexts(); ++i) {
        MEditContext* context = contextAt(i);
        MAccessor* events = self->newEventAccessor(MAccessor::kRead, context);
        if (!events)
            continue;
        // The search starts from 0, so parts without events, or with only negative vertical
        // values, give lane 0. The accessor belongs to this loop and is released once per context.
        while (MEvent* event = events->next())
            highest = std::max(highest, event->getVertical());
        events->release();
    }
    return highest;
}

bool PAudioPartViewer::fitLanes()
{
    if (!laneScale_)
        return false;
    const int32_t highest = findHighestLane();
    // Lanes count from 0, so the highest lane needs highest + 1 rows. With highest 3, a scale of 4
    // rows is kept and one of 3 is rebuilt with 4. Spare rows are never removed here.
    if (laneScale_->getSizeCount() > highest)
        return false;
    // Dependents are not told of the half-built scale, this viewer included, so a caller has to
    // refit the height and redraw itself. The former notifying state is put back, not simply
    // switched on.
    const bool notifying = laneScale_->isNotifying();
    laneScale_->setNotifying(false);
    laneScale_->clearSizes();
    laneScale_->setDefaultSize(kLaneHeight);
    for (int32_t row = 1; row <= highest + 1; ++row)
        laneScale_->setRowSize(row, kLaneHeight);
    laneScale_->setCount(highest + 1);
    laneScale_->setNotifying(notifying);
    return true;
}

int32_t PAudioPartViewer::countLanes() const { return laneScale_ ? laneScale_->getSizeCount() : 0; }

int32_t PAudioPartViewer::laneTop(int32_t lane) const
{
    if (!laneScale_)
        return 0;
    int32_t top = 0;
    laneScale_->getPosition(lane, top);
    return int32_t(std::ceil(top * zoom()));
}

// The way back from a pixel to a lane. Events are drawn at truncated positions, so the division
// rounds up: at zoom 1.5, position 35 is drawn at pixel 52, and 52 / 1.5 = 34.67 becomes 35 again
// instead of 34. The result is limited to 0 .. countLanes().
int32_t PAudioPartViewer::laneAt(int32_t y) const
{
    if (!laneScale_)
        return 0;
    int32_t row = 0;
    laneScale_->getRowAt(int32_t(std::ceil(y / zoom())), row);
    return std::clamp(row, 0, countLanes());
}

// A key is a lane number in this view. Without a lane scale the key is set to 0 and the answer is
// false; keyToY behaves the same way.
bool PAudioPartViewer::yToKey(int32_t y, int32_t& key) const
{
    key = laneAt(y);
    return laneScale_ != nullptr;
}

bool PAudioPartViewer::keyToY(int32_t key, int32_t& y) const
{
    y = laneTop(key);
    return laneScale_ != nullptr;
}

bool PAudioPartViewer::fitHeight()
{
    URect visible;
    int32_t height = 0;
    if (laneScale_) {
        int32_t top = 0;
        // The position of the row after the last one is the lower edge of the last row.
        laneScale_->getPosition(countLanes() + 1, top);
        height = int32_t(top * zoom());
    }
    // Fills the parent when the lanes are shorter: lanes 140 high in a parent 300 high give a
    // frame of 300.
    if (UView* scroll = getParent(); scroll && getVisibleRect(visible))
        height = std::max(height, scroll->getFrame().getHeight());
    URect frame = getFrame();
    if (frame.getHeight() == height)
        return false;
    frame.bottom = frame.top + height;
    // The flag is off only while the frame is set, and afterwards has whatever value it had
    // before.
    const bool notify = getFlags() & kResizeNotify;
    setFlag(kResizeNotify, false);
    setFrame(frame, true);
    setFlag(kResizeNotify, notify);
    return true;
}

void PAudioPartViewer::onResized(const URect& oldBounds)
{
    MEventViewer::onResized(oldBounds);
    // fitHeight sets the frame, which can bring control back here; the flag stops that second
    // round.
    if (inResize_)
        return;
    inResize_ = true;
    fitHeight();
    inResize_ = false;
}

// --- Layout ------------------------------------------------------------------------------------

bool PAudioPartViewer::getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display)
{
    PTimeScale* scale = getTimeScale();
    if (!event || !context || !scale)
        return false;
    const double start = display && display->start ? context->localToGlobal(*display->start)
                                                    : context->eventStartToGlobal(event);
    const int32_t lane = display && display->key ? *display->key : event->getVertical();
    int32_t x1 = 0, x2 = 0;
    scale->timeToPixel(TTime(gSecondsDomain, start), x1);
    scale->timeToPixel(TTime(gSecondsDomain, start + context->eventLengthToGlobal(event)), x2);
    int32_t top = 0, bottom = getFrame().getHeight();
    if (laneScale_) {
        int32_t t = 0, b = 0;
        laneScale_->getPosition(lane, t);
        laneScale_->getPosition(lane + 1, b);
        top = int32_t(t * zoom());
        bottom = int32_t(b * zoom());
    }
    // However short the event or small the time zoom, the rectangle stays at least one pixel wide.
    // Without a lane scale it covers the full height of the frame.
    rect = URect(x1, top, std::max(x2, x1 + 1), bottom);
    return true;
}

// Converts the event's snap position from clip content to global time and then to a pixel; 0
// without a time scale. The context must not be null.
int32_t PAudioPartViewer::syncPointX(MAudioEvent* event, MEditContext* context) const
{
    int32_t x = 0;
    if (PTimeScale* scale = getTimeScale()) {
        scale->timeToPixel(TTime(gSecondsDomain, context->contentPositionToGlobal(event, event->getSnapPosition())), x);
    }
    return x;
}

bool PAudioPartViewer::getSyncHandleRect(MEvent* event, MEditContext* context, URect& rect)
{
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    if (!audio || !context || !audio->hasFlag(MEvent::kSelected) || audio->hasFlag(MEvent::kOtherLocked))
        return false;
    URect eventRect;
    if (!getEventRect(event, context, eventRect) || eventRect.getHeight() < kSyncHandleMinHeight)
        return false;
    const int32_t x = syncPointX(audio, context);
    // The handle starts at the sync point's x and is centred vertically: in a lane 35 high it
    // begins (35 - 12) / 2 = 11 pixels below the event's top.
    const int32_t top = eventRect.top + (eventRect.getHeight() - kSyncHandleSize) / 2;
    rect = URect(x, top, x + kSyncHandleSize, top + kSyncHandleSize);
    return true;
}

// --- Mouse -------------------------------------------------------------------------------------

GManipulator* PAudioPartViewer::createManipulator(GTool* tool, const UPoint& where)
{
    const uint32_t modifiers = currentModifiers();
    // The play tool never falls through to the base class: whatever prevents playback ends in an
    // IdleManipulator, so the press cannot select or move anything.
    if (isExactly(tool, "PSpeakerTool")) {
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        auto* audio = MTimeView::findEventAt(where, event, context) ? dynamic_cast<MAudioEvent*>(event) : nullptr;
        if (!audio || !audio->getClip() || !owner_)
            return new IdleManipulator(this, where);
        URect rect;
        getEventRect(audio, context, rect);
        TTime at(gSecondsDomain, 0.0);
        pixelToTime(where.x, at);
        double global = at.convertInto(gSecondsDomain);
        // Any modifier, or a click near the left edge, plays from the event's start. With the edge
        // at x 100, a click at 118 starts at the beginning and one at 119 starts at the clicked
        // time.
        if (modifiers != 0 || where.x - rect.left < kSpeakerStartZone)
            global = context->eventStartToGlobal(audio);
        if (!owner_->playEvent(audio, context, global))
            return new IdleManipulator(this, where);
        return new PreviewManipulator(this, where, PreviewManipulator::kSpeaker, modifiers & UKeyCode::kOption);
    }
    if (isExactly(tool, "PScrubTool")) {
        // beginScrub has already started the scrub when it answers true, so the manipulator must
        // follow to end it.
        if (!owner_ || !owner_->beginScrub(where.x))
            return new IdleManipulator(this, where);
        return new PreviewManipulator(this, where, PreviewManipulator::kScrub, false);
    }
    if (tool && tool->isA("GSelectTool") && modifiers == 0) {
        MEvent* event = nullptr;
        MEditContext* context = nullptr;
        URect handle;
        // The order counts: beginSyncDrag changes the drag state and therefore comes last, after
        // the handle was hit. The cast holds because getSyncHandleRect answers true only for an
        // MAudioEvent.
        if (MTimeView::findEventAt(where, event, context) && getSyncHandleRect(event, context, handle) &&
            handle.pointInside(where) && beginSyncDrag(static_cast<MAudioEvent*>(event), context, where))
            return new SyncPointManipulator(this, where);
    }
    return MEventViewer::createManipulator(tool, where);
}

// The global time in seconds under a pixel, moved by the view's snapping when asked.
double PAudioPartViewer::xToSeconds(int32_t x, bool snap)
{
    TTime time(gSecondsDomain, 0.0);
    pixelToTime(x, time);
    if (snap)
        snapTime(time, 0, nullptr, 0);
    return time.convertInto(gSecondsDomain);
}

bool PAudioPartViewer::beginSyncDrag(MAudioEvent* event, MEditContext* context, const UPoint& where)
{
    // Besides checking, this stores the event's rectangle in syncLimit_, which bounds the line for
    // the whole drag.
    if (!event || !context || !event->getClip() || !getEventRect(event, context, syncLimit_))
        return false;
    syncEvent_ = event;
    syncContext_ = context;
    syncStart_ = event->getClipSnapPoint();
    // The line starts at the press, while syncStartX_ keeps the pixel of the point itself;
    // endSyncDrag compares the two to see whether anything moved.
    syncX_ = std::clamp(where.x, syncLimit_.left, syncLimit_.right);
    syncStartX_ = syncPointX(event, context);
    invalidate(URect(syncX_, syncLimit_.top, syncX_ + 1, syncLimit_.bottom));
    return true;
}

void PAudioPartViewer::moveSyncDrag(const UPoint& where, bool snap)
{
    if (!syncEvent_)
        return;
    int32_t x = where.x;
    // Snapping works on time, so the pixel is converted to a snapped time and back. The clamp
    // comes afterwards, because a snapped time may lie outside the event.
    if (snap)
        if (PTimeScale* scale = getTimeScale()) {
            TTime time(gSecondsDomain, xToSeconds(x, true));
            scale->timeToPixel(time, x);
        }
    x = std::clamp(x, syncLimit_.left, syncLimit_.right);
    if (x == syncX_)
        return;
    // The line's old column is invalidated before syncX_ changes and the new one after it;
    // otherwise the old line would stay on screen.
    invalidate(URect(syncX_, syncLimit_.top, syncX_ + 1, syncLimit_.bottom));
    syncX_ = x;
    invalidate(URect(syncX_, syncLimit_.top, syncX_ + 1, syncLimit_.bottom));
}

bool PAudioPartViewer::endSyncDrag(const UPoint& where, bool snap)
{
    if (!syncEvent_)
        return false;
    moveSyncDrag(where, snap);
    // moveSyncDrag returns early when the line has not moved, so the line's column is invalidated
    // here to erase it once syncX_ is -1.
    invalidate(URect(syncX_, syncLimit_.top, syncX_ + 1, syncLimit_.bottom));
    MAudioEvent* event = syncEvent_;
    MEditContext* context = syncContext_;
    // The line's x, not the mouse's: the line is what the user saw.
    const double global = xToSeconds(syncX_, snap);
    // A line left on the point's own pixel moves nothing: the pixel's time is not the
    // point's exact position.
    const bool moved = syncX_ != syncStartX_;
    // The drag is over before the command runs, so changes the command causes no longer meet a
    // drag in progress.
    syncEvent_ = nullptr;
    syncContext_ = nullptr;
    syncX_ = -1;
    const double lower = event->getOffset(), upper = event->getOffset() + event->getLength();
    // The point stays within the content the event plays: with offset 1000 and length 5000, a
    // position of 7000 becomes 6000.
    const double position = std::clamp(context->globalToContentPosition(event, global), lower, upper);
    if (!moved || position == syncStart_)
        return false;
    auto* command = new MSnapPointCommand(event, context->getNode(), position);
    const bool done = command->perform(gMoveSyncPoint.getText(), context->getRoot());
    command->release();
    return done;
}

// --- The view ----------------------------------------------------------------------------------

void PAudioPartViewer::refitAfterChange()
{
    const bool rebuilt = fitLanes();
    fitHeight();
    setState(kLanesRefitted, true);
    setViewerFlag(kRefreshPending, true);
    if (rebuilt)
        invalidateAll();
}

// A lane scale change alters the height, a data zoom change only the drawing, and both end here.
// Context and selection changes still go on to the base class. Senders are checked for null first,
// since an unset scale or zoom is null too.
void PAudioPartViewer::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == laneScale_) {
        fitHeight();
        invalidateAll();
        return;
    }
    if (sender && sender == dataZoom_) {
        invalidateAll();
        return;
    }
    if (auto* context = dynamic_cast<MEditContext*>(sender); context && hasContext(context))
        refitAfterChange();
    else if (sender && sender == getSelection() && owner_ && owner_->isPreviewPlaying())
        owner_->setPreviewControl(1, true);
    MEventViewer::update(sender, hint);
}

bool PAudioPartViewer::handleMessage(FMessage* message)
{
    if (message && message->isID(kContextMenuMessage)) {
        // The submenus are added first and the base class then handles the message in any case; a
        // menu item goes to the base class only when it is not one of theirs.
        buildEventContextMenu(this, message);
        return MEventViewer::handleMessage(message);
    }
    if (message && message->isID(kMenuItemMessage) && handleEventMenuItem(this, message))
        return true;
    return MEventViewer::handleMessage(message);
}

GSelection* PAudioPartViewer::createSelection()
{
    GSelection* selection = MEventViewer::createSelection();
    setViewerFlag(kRefreshPending, true);
    return selection;
}

void PAudioPartViewer::hideSelection(GSelection* selection)
{
    MEventViewer::hideSelection(selection);
    setViewerFlag(kRefreshPending, true);
}

void PAudioPartViewer::showSelection(GSelection* selection)
{
    MEventViewer::showSelection(selection);
    if (selection && (selection->getFlags() & 1))
        setViewerFlag(kRefreshPending, true);
}

void PAudioPartViewer::refreshSelectionInfo()
{
    auto* editor = owner_ ? owner_->getTimeController() : nullptr;
    auto* info = editor ? dynamic_cast<PSelectionInfoView*>(editor->getInfoView()) : nullptr;
    // Returning here leaves the refit bit set, so a refit that happens while the info view is
    // hidden is still reported the next time it is shown.
    if (!info || !info->isShown())
        return;
    GSelection* selection = getSelection();
    const bool refitted = getState() & kLanesRefitted;
    setState(kLanesRefitted, false);
    // An empty list selection falls through to the last branch, which clears the info line.
    if (selection && selection->getKind() == GSelection::kKindList && selection->getCount() > 0)
        info->setSelection(selection, this);
    else if (selection && selection->getKind() == GSelection::kKindRange)
        info->setObject(selection, TTime(gSecondsDomain, 0.0), refitted);
    else
        info->setSelection(nullptr, this);
}

void PAudioPartViewer::drawBackdropHook(UDrawDevice& port, const URect& area)
{
    if (!laneScale_)
        return;
    port.setPen(UPen(UColor(kLaneLineColor)));
    for (int32_t lane = 1; lane <= countLanes(); ++lane) {
        int32_t t = 0;
        laneScale_->getPosition(lane, t);
        // Truncated just as in getEventRect, so the line meets the top edge of the events on that
        // lane.
        const int32_t y = int32_t(t * zoom());
        if (y < area.top || y >= area.bottom)
            continue;
        port.moveTo(UPoint(area.left, y));
        port.lineTo(UPoint(area.right - 1, y));
    }
}

// Handles are worked out anew from the selection on each draw, and only those overlapping the area
// are painted. The drag's line comes last and lies above them; syncX_ is -1 when there is no drag.
void PAudioPartViewer::drawOverlay(UDrawDevice& port, const URect& area)
{
    MEventViewer::drawOverlay(port, area);
    // The sync handles of the selected events, and the drag's line.
    for (int32_t i = 0; i < countContexts(); ++i) {
        MEditContext* context = contextAt(i);
        MAccessor* events = newEventAccessor(MAccessor::kRead, context);
        if (!events)
            continue;
        URect handle;
        while (MEvent* event = events->next())
            if (getSyncHandleRect(event, context, handle) && handle.overlaps(area)) {
                port.setBrush(UBrush(UColor(kSyncHandleColor)));
                port.fillRect(handle);
            }
        events->release();
    }
    if (syncX_ >= 0) {
        port.setPen(UPen(UColor(uint32_t(0x000000))));
        port.moveTo(UPoint(syncX_, syncLimit_.top));
        port.lineTo(UPoint(syncX_, syncLimit_.bottom - 1));
    }
}

// The class record creates viewers through the default constructor, so such an instance has no
// controller until code gives it contexts and scales.
void registerAudioPartViewerClasses()
{
    registerClass<PAudioPartViewer>(MEventViewer::classRecord(), &createDefaultInstance<PAudioPartViewer>);
}

} // namespace lumetra
