#include "score/editor/ScoreDragTracking.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "editors/midi/PMidiStepInput.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiValues.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreTransform.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/El.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

uint32_t modifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

// The point the dragged element goes to: with the constrain keys the direction that moved
// less stays at the press; the element's axis limit holds (1 keeps its height, 2 its x; a
// voice-bound mark stays at its note's x, while a note, bound to its voice too, moves in
// time with its event).
UPoint limitedPoint(El& grabbed, const UPoint& from, const UPoint& mouse, uint32_t keys)
{
    int32_t dx = mouse.x - from.x;
    int32_t dy = mouse.y - from.y;
    if (GSelectTool::isConstraintKey(keys))
        (std::abs(dx) < std::abs(dy) ? dx : dy) = 0;
    const bool boundMark = grabbed.isVoiceBound() && grabbed.getKind() != kElNote;
    const uint16_t axis = boundMark ? uint16_t(2) : grabbed.supports(10);
    if (axis == 1)
        dy = 0;
    else if (axis == 2)
        dx = 0;
    return UPoint(from.x + dx, from.y + dy);
}

// The position display shows the step position while step input is on: a drag leaves it.
void showTick(UScoreView& view, int32_t tick)
{
    ScStatusValues* status = view.getStatusValues();
    ScoreFrame* frame = view.getScoreFrame();
    if (!status || !frame || tick == kScoreNoTime)
        return;
    if (PMidiStepInput* step = status->getStepInput(); step && step->isActive())
        return;
    status->getPositionValue()->setTime(frame->timeOfTick(tick));
}

// The note's event sounds at the pitch it would take, and keeps its own.
void auditionAt(UScoreView& view, El& note, MMidiNote& event, int32_t pitch)
{
    const int32_t own = event.getKey();
    event.setKey(std::clamp(pitch, 0, 127));
    view.noteClicked(&note);
    event.setKey(own);
}

} // namespace

Voice* ScoreDragTracking::staffForAction(Score& score, int32_t y, El* element)
{
    Voice* at = score.staffAtY(y);
    if (at && !at->isVisible())
        at = nullptr;
    Voice* current = score.currentStaff;
    if (element && element->supports(12) && current && current->isVisible() &&
        (!at || at->verticalSlot != current->verticalSlot))
        return current;
    return at;
}

void ScoreDragTracking::computeTickAndLine(ScoreAction& action, Voice& staff, const UPoint& where)
{
    action.staff = &staff;
    action.staffPoint = {staff.deviceToStaffX(where.x), staff.deviceToStaffY(where.y)};
    // A click on the pixel of a column's x stands at the column.
    int32_t columnX = 0, columnTick = 0;
    if (columnAtPixel(ScoreRef(&staff), &staff, where.x, columnX, columnTick))
        action.staffPoint.x = columnX;
    const int32_t tick = mapXToTick(ScoreRef(&staff), action.staffPoint.x, &staff);
    action.tick = clampToTrackRange(staff, tick == kScoreNoTime ? staff.time : tick);
    const int32_t onGrid = staff.score ? staff.score->snapTick(action.tick) : action.tick;
    action.pitchLine =
        int16_t(pitchAt(&staff, int16_t(std::clamp(where.y, -32768, 32767)), onGrid, action.modifiers));
}

int32_t ScoreDragTracking::snapDragX(ScoreFrame& frame, Voice& staff, int32_t x)
{
    const int32_t tick = mapXToTick(ScoreRef(&staff), staff.deviceToStaffX(x), &staff);
    if (tick == kScoreNoTime)
        return x;
    const int32_t onGrid = frame.snapPosition(clampToTrackRange(staff, tick));
    const int32_t staffX = mapTickToX(ScoreRef(&staff), onGrid, &staff);
    return staffX == kScoreNoTime ? x : staff.staffToDeviceX(staffX);
}

bool ScoreDragTracking::showPosition(UScoreView& view, const UPoint& where)
{
    ScoreFrame* frame = view.getScoreFrame();
    Voice* staff = frame ? ScoreEditTools::staffAt(*frame, where) : nullptr;
    if (!staff)
        return false;
    showTick(view, ScoreEditTools::tickAt(*frame, *staff, where));
    return true;
}

ScoreDragTracking::Release ScoreDragTracking::followDrag(UScoreView& view, El& grabbed, const UPoint& from)
{
    Release out{from, modifiers()};
    UController* controller = UController::getController();
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    Voice* start = grabbed.getStaff();
    if (!controller || !score || !start)
        return out;
    const bool snaps = grabbed.supports(8) != 0;
    ScEventRef* ref = grabbed.getEventRef();
    MMidiNote* event = grabbed.supports(9) && ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
    const int32_t startX = snaps ? snapDragX(*frame, *start, from.x) : from.x;
    const int32_t ownPitch = event ? event->getKey() : -1;
    int32_t shownPitch = ownPitch;
    bool scrolled = false;
    ScoreDragCopy copy(view, *score);
    UPoint last(INT32_MIN, INT32_MIN);
    uint32_t lastKeys = ~0u;
    while (controller->stillDown()) {
        out.keys = modifiers();
        if (!controller->processUpdates())
            continue;
        view.getMousePosition(out.mouse);
        UPoint p = limitedPoint(grabbed, from, out.mouse, out.keys);
        // The staff under the mouse is followed, except by an element that keeps to its own
        // while it is moved (a copy goes where it is dropped).
        const bool copying = GSelectTool::isCopyKey(out.keys) && !grabbed.supports(17);
        Voice* staff = start;
        if (!grabbed.supports(7) || copying)
            if (Voice* under = staffForAction(*score, p.y, &grabbed))
                staff = under;
        if (snaps)
            p.x = snapDragX(*frame, *staff, p.x);
        if (p == last && out.keys == lastKeys)
            continue;
        last = p;
        lastKeys = out.keys;
        URect visible;
        view.getVisibleRect(visible);
        if (!visible.pointInside(out.mouse)) {
            // Taken away before the pixels move, drawn again where the mouse is once it shows.
            copy.erase();
            if (view.scrollPointIntoView(out.mouse)) {
                scrolled = true;
                view.getVisibleRect(visible);
                view.update(visible);
                last = UPoint(INT32_MIN, INT32_MIN);
            }
            continue;
        }
        copy.erase();
        const int32_t tick = ScoreEditTools::tickAt(*frame, *staff, p);
        showTick(view, tick);
        if (event) {
            // As the drop takes it: the line under the mouse on the note's own track, the pitch
            // at the tick there on another track's staff.
            const bool ownTrack = staff->trackIndex == start->trackIndex;
            const int32_t pitch = ownTrack && p.y == from.y
                                      ? ownPitch
                                      : ScoreEditTools::pitchAtPoint(*staff, p, ownTrack ? grabbed.time : tick);
            if (ScStatusValues* status = view.getStatusValues())
                status->getPitchValue()->setValue(pitch);
            if (pitch != shownPitch)
                auditionAt(view, grabbed, *event, pitch);
            shownPitch = pitch;
        }
        copy.moveTo(p.x - startX, p.y - from.y);
    }
    view.getMousePosition(out.mouse);
    copy.erase();
    // What the drag scrolled into view was drawn without the dragged elements.
    if (scrolled)
        view.invalidate(view.getBounds());
    return out;
}

UPoint ScoreDragTracking::followHeldPress(UScoreView& view, const UPoint& from,
                                          const std::function<void(const UPoint&)>& onMove, bool skipIdle)
{
    UController* controller = UController::getController();
    if (!controller || !ScoreEditTools::heldFor(kInsertHold))
        return from;
    UPoint mouse = from;
    onMove(mouse);
    while (controller->stillDown()) {
        if (!controller->processUpdates() && skipIdle)
            continue;
        view.getMousePosition(mouse);
        onMove(mouse);
    }
    view.getMousePosition(mouse);
    onMove(mouse);
    return mouse;
}

UPoint ScoreDragTracking::followInsert(UScoreView& view, const UPoint& from)
{
    return followHeldPress(view, from, [&view](const UPoint& mouse) { showPosition(view, mouse); }, true);
}

ScoreDragCopy::ScoreDragCopy(UScoreView& view, Score& score) : view_(view), state_(ScoreTransform::state().dragState)
{
    state_ = kPreparing;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            const URect r = e->isSelected() && !e->isHidden() ? UScoreView::noteRect(e) : URect();
            if (r.isEmpty())
                continue;
            if (bounds_.isEmpty())
                bounds_ = r;
            else
                bounds_.join(r);
        }
    // Far beyond the view the picture would only cost memory: it reaches the view's size on
    // every side of what is shown.
    URect visible;
    if (!bounds_.isEmpty() && view.getVisibleRect(visible)) {
        URect reach = visible;
        reach.inset(-visible.getWidth(), -visible.getHeight());
        if (!bounds_.intersect(reach))
            bounds_ = URect();
    }
    if (!bounds_.isEmpty()) {
        picture_ = new UBitmap(UPoint(bounds_.getWidth() + 1, bounds_.getHeight() + 1));
        if (picture_->allocatePixels()) {
            picture_->fillColor(UColor(UColor::kWhite));
            auto* device = new UOffscreen(picture_);
            drawDragCopy(score, device, UPoint(-bounds_.left, -bounds_.top));
            device->release();
        } else {
            picture_->release();
            picture_ = nullptr;
        }
    }
    state_ = kDragging;
}

ScoreDragCopy::~ScoreDragCopy()
{
    erase();
    if (picture_)
        picture_->release();
    state_ = 0;
}

void ScoreDragCopy::moveTo(int32_t dx, int32_t dy)
{
    if (shown_ && dx == dx_ && dy == dy_)
        return;
    erase();
    dx_ = dx;
    dy_ = dy;
    paint();
    shown_ = true;
}

void ScoreDragCopy::erase()
{
    if (shown_)
        paint();
    shown_ = false;
}

void ScoreDragCopy::paint()
{
    if (!picture_)
        return;
    UDrawPort port(&view_);
    port.drawBitmapAt(picture_, UPoint(bounds_.left + dx_, bounds_.top + dy_), UBitmap::kXorMode);
}

} // namespace lumetra
