// The time view in mouse tracking and drags: the manipulator of a press, the cursor, the
// position text and snap offset of a drag, snapping by what is dragged, and the song
// position that follows editing in edit mode.

#include <limits>
#include <vector>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PTimeScale.h"
#include "framework/GSelection.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

namespace {

// Null when the view has no snapper or one of another class; snapTime then falls back to the time
// scale, and the shuffle test in getSnapOffset fails.
PSnapper* snapperOf(const MTimeView* view)
{
    CmObject* snapper = view->getSnapper();
    return snapper && snapper->isA("PSnapper") ? static_cast<PSnapper*>(snapper) : nullptr;
}

// The pack's state bit of a drag held to vertical moves.
constexpr uint32_t kVerticalOnly = 0x4;

// Returns the device only while edit mode is on and the transport is stopped, so one null test in
// the callers keeps editing from moving the position during playback.
MTransportDeviceHook* editModeDevice()
{
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    return device && device->isEditModeOn() && device->isStopped() ? device : nullptr;
}

// The value object exists just to format the text and is released here.
void timeText(const TTime& time, bool allowNegative, CmStr& text)
{
    auto* value = new TTimeValue(time, allowNegative);
    value->getString(text);
    value->release();
}

} // namespace

GManipulator* MTimeView::findObjectAt(GTool* tool, const UPoint& where)
{
    return image_ ? image_->findManipulator(tool, where) : nullptr;
}

bool MTimeView::onMouseMove(const UPoint& where)
{
    // The image gets the first chance to set the cursor. If it does, the base class is not called;
    // otherwise the base class runs and the move is reported as not handled.
    if (image_ && image_->updateCursor(where))
        return true;
    PTimeView::onMouseMove(where);
    return false;
}

// Changes the time in place and keeps its domain. False means the time was left as it came in,
// because snapping is off or a shuffle lacks what it needs.
bool MTimeView::snapTime(TTime& time, int32_t, CmObject* object, int32_t direction)
{
    // Events do not yet adjust a snapped time to their content (zero crossings).
    if (!isSnapOn())
        return false;
    // Directions other than 1 and 2 are passed on as 0.
    const int32_t towards = direction == 1 || direction == 2 ? direction : 0;
    PSnapper* snapper = snapperOf(this);
    if (!snapper) {
        if (PTimeScale* scale = getTimeScale())
            scale->snapTime(time, towards, true);
        return true;
    }
    if (snapper->isShuffle()) {
        GSelection* selection = getSelection();
        MEditContext* context = currentContext();
        // Shuffle places dragged events among their neighbours, so it needs a drag pack, a list
        // selection and a context. Calls that pass a manipulator or null get false here, and their
        // time stays unsnapped.
        if (!object || !object->isA("UDragPack") || !selection || selection->getKind() != GSelection::kKindList ||
            !context)
            return false;
        std::vector<MEvent*> events;
        CmIterator* it = selection->newIterator();
        while (CmObject* member = it->next())
            if (member->isA("MEvent") && findContext(static_cast<MEvent*>(member)) == context)
                events.push_back(static_cast<MEvent*>(member));
        delete it;
        UController* application = UController::getController();
        const bool noModifier = !application || application->getModifiers() == 0;
        MEditTransaction computation(currentRoot());
        // The shuffle works in context-local time, so the value goes from the caller's domain to
        // global seconds to local, and back the same way. Leaving out either half would shift the
        // result wherever the context does not start at zero.
        const double local = context->globalToLocal(time.convertInto(gSecondsDomain));
        const double shuffled = computation.shufflePosition(local, *context, events, true, noModifier);
        time.setValue(TTime(gSecondsDomain, context->localToGlobal(shuffled)).convertInto(time.getDomain()));
        return true;
    }
    snapper->snapTime(time, object, towards);
    return true;
}

void MTimeView::clickToLocate(GManipulator* manipulator, const UPoint& where)
{
    GTool* tool = getTool();
    // A row inside a viewer may have no tool of its own, in which case the viewer's tool decides.
    if (!tool)
        if (UView* parent = getParent(); parent && parent->isA("GViewer"))
            tool = static_cast<GViewer*>(parent)->getTool();
    if (tool && (tool->isA("PZoomTool") || tool->isA("GDrawTool")))
        return;
    // Zooming, drawing and selecting do not move the song position; a press without a manipulator
    // doesn't either.
    if (!manipulator || manipulator->isA("PRangeSelectManipulator") || manipulator->isA("GSelectManipulator"))
        return;
    MTransportDeviceHook* device = editModeDevice();
    PTimeScale* scale = getTimeScale();
    if (!device || !scale)
        return;
    TTime t(scale->getDomain(), 0.0);
    scale->pixelToTime(where.x, t);
    snapTime(t, where.y, manipulator, 0);
    // The transport is located once, at the end of the gesture. Until then the position is just
    // shown, so tracking the mouse does not issue a locate for each move.
    if (manipulator->getState() == GManipulator::kEnding) {
        device->locate(t);
        return;
    }
    device->showPosition(t);
    if (UController* application = UController::getController())
        application->processUpdates();
}

bool MTimeView::onDragOver(const UPoint& where, UDragPack* drag)
{
    PTimeScale* scale = getTimeScale();
    // The position follows the drag by showPosition alone; the locate comes with the drop, in
    // dropRangeSelection. The base class handles the drag in either case and supplies the result.
    if (MTransportDeviceHook* device = editModeDevice(); device && scale) {
        TTime t(scale->getDomain(), 0.0);
        scale->pixelToTime(where.x, t);
        snapTime(t, where.y, drag, 0);
        device->showPosition(t);
        if (UController* application = UController::getController())
            application->processUpdates();
    }
    return PTimeView::onDragOver(where, drag);
}

bool MTimeView::getDragText(const UPoint& where, UDragPack* drag, CmStr& text)
{
    PTimeScale* scale = getTimeScale();
    if (!scale)
        return false;
    TTime t(scale->getDomain(), 0.0);
    scale->pixelToTime(where.x, t);
    // Snapped with the drag as the object, as in onDragOver, so the text names the same time that
    // the position shows.
    snapTime(t, where.y, drag, 0);
    timeText(t, true, text);
    GSelection* selection = getSelection();
    // The difference is added only for a list selection dragged from this view; for other drags
    // the text is the time alone.
    if (!drag || !drag->isSource(this) || !selection || selection->getKind() != GSelection::kKindList)
        return true;
    bool found = false;
    double earliest = std::numeric_limits<double>::max(), snapPoint = 0.0;
    CmIterator* it = selection->newIterator();
    while (CmObject* member = it->next()) {
        if (!member->isA("MEvent"))
            continue;
        auto* event = static_cast<MEvent*>(member);
        MEditContext* context = findContext(event);
        if (!context || !hasContext(context))
            continue;
        const double start = context->eventStartToGlobal(event);
        // The event with the earliest start speaks for the whole selection, but the difference is
        // measured from its snap point, not from its start.
        if (!found || start < earliest) {
            earliest = start;
            snapPoint = context->eventPositionToGlobal(event, event->getSnapPoint());
            found = true;
        }
    }
    delete it;
    if (!found)
        return true;
    const TTime s(scale->getDomain(), TTime(gSecondsDomain, snapPoint).convertInto(scale->getDomain()));
    // A drag held to vertical moves does not change the time, so the text is rebuilt from the
    // event's own position and the difference becomes zero.
    if (drag->getFlags() & kVerticalOnly) {
        t = s;
        timeText(t, true, text);
    }
    auto* difference = new TDiffTimeValue(s, t);
    CmStr differenceText;
    difference->getString(differenceText);
    difference->release();
    // A plus is written for zero and later times. With the snap point at 8 and the mouse at 10 the
    // text gains an opening bracket with a plus, the difference of 2 and a closing bracket.
    text += t.getValue() >= s.getValue() ? " (+" : " (";
    text += differenceText.text();
    text += ")";
    return true;
}

// The offset is written only where one applies; otherwise the caller's value stands, and the
// result is true either way.
bool MTimeView::getSnapOffset(const UPoint& where, UDragPack* drag, UPoint& offset)
{
    GSelection* selection = getSelection();
    if (selection && selection->getKind() == 2)
        return true;
    PSnapper* snapper = snapperOf(this);
    if (snapper && snapper->isShuffle()) {
        // The offset leads back to where the drag began: a start at 100 and the mouse at 130 give
        // -30.
        if (drag)
            offset.x = drag->getStartPoint().x - where.x;
        return true;
    }
    if (!selection)
        return true;
    // The first member alone decides the offset. The iterator is the caller's to delete, while the
    // member belongs to the selection and outlives it.
    CmIterator* it = selection->newIterator();
    CmObject* first = it->next();
    delete it;
    if (!first || !first->isA("MEvent"))
        return true;
    auto* event = static_cast<MEvent*>(first);
    MEditContext* context = findContext(event);
    PTimeScale* scale = getTimeScale();
    // An event with its snap point at 0 needs no offset. Otherwise the offset is the distance from
    // the mouse to the snap point's column: 240 against a mouse at 225 gives 15.
    if (event->getSnapPoint() > 0.0 && context && hasContext(context) && scale) {
        int32_t x = 0;
        scale->timeToPixel(TTime(gSecondsDomain, context->eventPositionToGlobal(event, event->getSnapPoint())), x);
        offset.x = x - where.x;
    }
    return true;
}

// Drag packs get the text with time and difference; other objects are left to the base class.
// getGrabOffset splits them the same way.
bool MTimeView::getDropText(const UPoint& where, CmObject* drag, CmStr& text)
{
    return drag && drag->isA("UDragPack") ? getDragText(where, static_cast<UDragPack*>(drag), text)
                                         : PTimeView::getDropText(where, drag, text);
}

void MTimeView::getGrabOffset(const UPoint& where, CmObject* drag, UPoint& out)
{
    if (drag && drag->isA("UDragPack"))
        getSnapOffset(where, static_cast<UDragPack*>(drag), out);
    else
        PTimeView::getGrabOffset(where, drag, out);
}

} // namespace lumetra
