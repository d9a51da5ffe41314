// What a time view does with a range selection: its times absolute or relative to the
// start of the edited data, the grid nudges, and the drop of a range dragged inside the view.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "model/MModelServices.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

PRangeSelection* asRange(GSelection* selection)
{
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

// Takes the rect by value, so the caller's copy keeps its size; nudgeRangeSelection needs the
// extra two pixels just for the area it redraws.
URect widened(URect rect)
{
    rect.left -= 2;
    rect.top -= 2;
    rect.right += 2;
    rect.bottom += 2;
    return rect;
}

} // namespace

bool MTimeView::getDataOrigin(TTime& origin)
{
    // Kept in the caller's domain: relative values are offsets in the range's own unit.
    auto* unit = dynamic_cast<PEditUnitController*>(getController());
    // Without an edit unit controller the origin is 0 and relative and absolute times are the
    // same. The conversions below ignore the result and rely on the origin being set on both
    // paths.
    if (!unit) {
        origin.setValue(0.0);
        return false;
    }
    TTime start(origin.getDomain(), 0.0);
    unit->getStart(start);
    origin.setTime(start);
    return true;
}

// The sum is formed in the domain of the relative value: with the data starting at 4, an offset of
// 6 becomes 10.
void MTimeView::relativeToAbsolute(const TTime& relative, TTime& out)
{
    TTime origin(relative.getDomain(), 0.0);
    getDataOrigin(origin);
    out.setTime(TTime(relative.getDomain(), origin.getValue() + relative.getValue()));
}

// The inverse of relativeToAbsolute, in the domain that the caller gave to out: 10 with an origin
// of 4 becomes 6. A time before the data's start gives a negative offset.
void MTimeView::absoluteToRelative(const TTime& time, TTime& out)
{
    TTime origin(out.getDomain(), 0.0);
    getDataOrigin(origin);
    out.setValue(time.convertInto(origin.getDomain()) - origin.getValue());
}

// Gives absolute times for both kinds of range. Pair it with setRangeTimes, which turns absolute
// times back into what the range stores; writing these values with setRange would add the origin
// to a relative range.
void MTimeView::rangeTimes(PRangeSelection& range, TTime& start, TTime& end)
{
    start.setTime(range.getStart());
    end.setTime(range.getEnd());
    if (range.isRelative()) {
        relativeToAbsolute(range.getStart(), start);
        relativeToAbsolute(range.getEnd(), end);
    }
}

void MTimeView::setRangeTimes(PRangeSelection& range, const TTime& start, const TTime& end)
{
    if (!range.isRelative()) {
        range.setRange(start, end);
        return;
    }
    TTime a(range.getDomain(), 0.0), b(range.getDomain(), 0.0);
    absoluteToRelative(start, a);
    absoluteToRelative(end, b);
    // Both sides are converted first and set in one call, so the range never holds one old and one
    // new side.
    range.setRange(a, b);
}

// Answers -1 when the nudge is not possible or the name is unknown, and 1 when it is available or
// done.
int32_t MTimeView::nudgeRangeSelection(const GAction* action, bool query)
{
    PRangeSelection* range = asRange(getSelection());
    PTimeScale* scale = getTimeScale();
    if (!range || !scale || !action)
        return -1;
    TTime step(scale->getDomain(), 0.0);
    // A grid step of 0 would move nothing, so the nudge is reported as unavailable.
    if (!getGridStep(step) || step.getValue() == 0.0)
        return -1;
    // Which sides move, and which way.
    struct Nudge {
        const char* name;
        bool start, end;
        int32_t sign;
    };
    static constexpr Nudge kNudges[] = {
        {"Left", true, true, -1},        {"Right", true, true, 1},      {"Start Left", true, false, -1},
        {"Start Right", true, false, 1}, {"End Left", false, true, -1}, {"End Right", false, true, 1},
    };
    const Nudge* nudge = nullptr;
    for (const Nudge& each : kNudges)
        if (std::strcmp(action->getName().text(), each.name) == 0)
            nudge = &each;
    if (!nudge)
        return -1;
    if (query)
        return 1;
    // The sign carries the direction and the two flags the sides. With a step of 1, End Left turns
    // 4 to 8 into 4 to 7, while Left turns it into 3 to 7.
    const double delta = nudge->sign * step.getValue();
    const bool moveStart = nudge->start, moveEnd = nudge->end;

    // Taken before the range changes, since the old area can't be found afterwards and would stay
    // on the screen.
    URect before;
    const bool hadRect = range->getRect(this, before);
    TTime start(range->getDomain(), 0.0), end(range->getDomain(), 0.0);
    rangeTimes(*range, start, end);
    // The step is exact in the scale's own unit (a beat, a frame), so the sides move there.
    TTime s(step.getDomain(), start), e(step.getDomain(), end);
    if (moveStart)
        s.setValue(s.getValue() + delta);
    if (moveEnd)
        e.setValue(e.getValue() + delta);
    setRangeTimes(*range, s, e);

    URect after, area;
    const bool hasRect = range->getRect(this, after);
    // Old and new area are joined so that one redraw covers both. If the range has a rect on one
    // side of the change only, that one is used.
    if (hadRect && hasRect)
    {
        area = widened(before);
        area.join(widened(after));
    }
    else if (hadRect || hasRect)
        area = widened(hadRect ? before : after);
    UWindow* window = getWindow();
    // The earlier state is remembered and restored. The update is run at once only if nobody had
    // deferred updates before; otherwise it is left to whoever did.
    const bool deferred = window && window->isUpdateDeferred();
    if (window)
        window->setUpdateDeferred(true);
    if (!area.isEmpty())
        invalidate(area);
    if (window) {
        window->setUpdateDeferred(deferred);
        if (!deferred)
            window->handleUpdateEvent();
    }
    return 1;
}

bool MTimeView::onDrop(const UPoint& where, UDragPack* drag)
{
    // An answer of -1 means that this was not a drag of the view's own range, and the base class
    // takes the drop. 0 and the other answers are final.
    const int32_t answer = dropRangeSelection(where, drag);
    if (answer != -1)
        return answer != 0;
    return PTimeView::onDrop(where, drag);
}

int32_t MTimeView::dropRangeSelection(const UPoint& where, UDragPack* drag)
{
    PTimeScale* scale = getTimeScale();
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    // This comes before the test for an own range, so a foreign drag that ends with -1 also
    // locates the transport at the drop.
    if (device && device->isEditModeOn() && device->isStopped() && scale) {
        TTime t(scale->getDomain(), 0.0);
        scale->pixelToTime(where.x, t);
        snapTime(t, where.y, drag, 0);
        device->locate(t);
    }
    PRangeSelection* range = asRange(getSelection());
    if (!drag || !drag->isSource(this) || !range)
        return -1;

    // The drag's start point is global while where is local, so it is converted before the two are
    // compared.
    UPoint a = drag->getStartPoint();
    globalToLocal(a);
    UPoint b = where;
    // A drag held to one direction keeps the other coordinate of its start, so small sideways
    // movement of the mouse has no effect.
    if (drag->getFlags() & UDragPack::kVertical)
        b.x = a.x;
    if (drag->getFlags() & UDragPack::kHorizontal)
        b.y = a.y;
    // Only the rows snap; the columns stay where the mouse put them.
    UPoint snappedA = a, snappedB = b;
    snapPoint(snappedA, drag);
    snapPoint(snappedB, drag);
    a.y = snappedA.y;
    b.y = snappedB.y;
    if (a.x == b.x && a.y == b.y)
        return 0;

    // Remembered before the drop is carried out, to find out afterwards whether the command has
    // already moved the range.
    const int32_t firstTrack = range->firstTrack();
    const TTime startValue = range->getStart();
    UController* application = UController::getController();
    const int32_t answer = dropOwnDrag(where, drag, application ? application->getModifiers() : 0);
    if (answer == 0)
        return 0;

    if (PTimeEditController* editor = getTimeEditController())
        editor->setSelectionSnapModifier(false);
    // Deferred messages are delivered before the comparison, so a change to the selection that
    // arrives through them is noticed.
    FDependencies::getTable().flushDeferred(nullptr);
    // The pointer comparison must stay first: if the selection was replaced, the short circuit
    // keeps the old range from being read.
    if (range != asRange(getSelection()) || range->firstTrack() != firstTrack ||
        range->getStart().getValue() != startValue.getValue())
        return answer; // the command moved the range itself

    hideSelection(range);
    TTime newStart(scale ? scale->getDomain() : range->getDomain(), 0.0);
    int32_t column = 0;
    if (scale) {
        TTime start(range->getDomain(), 0.0), end(range->getDomain(), 0.0);
        rangeTimes(*range, start, end);
        // The drag distance is added to the column of the range's start, so the start snaps to the
        // grid and not the mouse. A start at column 200 dragged from 100 to 150 goes to column 250
        // before snapping.
        timeToPixel(start, column);
        pixelToTime(column + (b.x - a.x), newStart);
        // Without an object a shuffling snapper leaves the time as it is.
        snapTime(newStart, b.y, nullptr, 0);
        if (range->isRelative()) {
            TTime relative(range->getDomain(), 0.0);
            absoluteToRelative(newStart, relative);
            newStart = relative;
        } else {
            newStart.setDomain(range->getDomain());
        }
        // The length is measured in the range's own domain and kept: 4 to 8 moved to 6 becomes 6
        // to 10.
        const double length = range->getEnd().getValue() - range->getStart().getValue();
        range->setRange(newStart, TTime(range->getDomain(), newStart.getValue() + length));
    }
    if (UScale* rows = range->getRowScale(); rows && firstTrack >= 0) {
        const int32_t top = range->rowTop(firstTrack);
        const int32_t height = range->rowTop(firstTrack + 1) - top;
        if (height > 0) {
            // Rows are counted in heights of the first track's row. With its top at 40, a height
            // of 20 and a drag down by 25, 65 / 20 = 3.25 rounds to row 3; from row 2 the tracks
            // shift by 1.
            const auto row = int32_t(std::lround(double(top + (b.y - a.y)) / double(height)));
            // Dragging past either end stops at the first or last row. The inner max keeps the
            // upper bound at 0 when there are no rows, as std::clamp needs bounds in order.
            const int32_t target = std::clamp(row, 0, std::max(0, rows->getCount() - 1));
            if (target != firstTrack)
                range->shiftTracks(target - firstTrack);
        }
    }
    showSelection(range);
    return answer;
}

} // namespace lumetra
