// Copies of a range placed elsewhere in time: the drag of a range (Move, or Duplicate to a
// destination), Duplicate and Repeat of a range, and Fill Loop between the locators.

#include "editors/tracklist/PTrackViewList.h"

#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

// The most copies one Repeat Range makes.
constexpr int32_t kMaxRangeRepeats = 100;

double secondsOf(const TTime& time) { return time.convertInto(gSecondsDomain); }

// Null stands for a missing attribute as well as for one of another type, so callers need a single
// check.
const UPoint* pointAttribute(GAction* action, const char* name)
{
    CmObject* object = action->getAttribute(name);
    return object && object->isA("UPoint") ? static_cast<UPoint*>(object) : nullptr;
}

// A copy of the range over [start, end] seconds, its rows shifted.
PRangeSelection* shiftedRange(const PRangeSelection& range, double start, double end, int32_t rows)
{
    // A new object that the callers hand to a PRangeSelectionMoveCommand; the selection's own
    // range stays untouched.
    auto* copy = new PRangeSelection(range);
    copy->setRange(TTime(gSecondsDomain, start), TTime(gSecondsDomain, end));
    if (rows != 0)
        copy->shiftTracks(rows, false);
    return copy;
}

} // namespace

int32_t PTrackViewList::askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max)
{
    return UCommonDialog::askNumber(title, label, initial, min, max);
}

// Builds, but does not execute, the commands that clear the target area of a moved range. Null
// means there is nothing to clear: no range, shuffle mode, or no target row that deletes overlaps.
// Otherwise the macro is the caller's.
MMacroCommand* PTrackViewList::clearMoveDestination(double delta, int32_t trackDelta)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (views_.empty() || !range || range->getState() != PRangeSelection::kRange)
        return nullptr;
    CmObject* snapper = getSnapper();
    if (snapper && snapper->isA("PTimeSnapper") && static_cast<PTimeSnapper*>(snapper)->isShuffleMode())
        return nullptr;
    const double start = secondsOf(range->getStart()) + delta;
    const double end = secondsOf(range->getEnd()) + delta;
    MMacroCommand* macro = nullptr;
    const int32_t last = trackDelta + range->lastTrack();
    // Target rows are walked and mapped back to source rows. Rows 2 to 4 moved by -1 give targets
    // 1 to 3, and target 1 asks for source row 2. Starting at 0 and stopping at the row count
    // keeps the index inside views_ when part of the range lands outside the list.
    for (int32_t row = 0; row <= last && row < countTrackViews(); ++row) {
        if (row < trackDelta + range->firstTrack() || !range->includesTrack(row - trackDelta))
            continue;
        PTrackView* view = views_[size_t(row)];
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (!track || track->isLocked() || track->isFolderTrack() || !operations || !operations->deletesOverlaps())
            continue;
        if (!macro)
            macro = new MMacroCommand();
        // This form takes a start and a length, not an event, so the whole target span is cleared
        // even where no copy lands.
        macro->addCommand(new MRemoveOverlapsPostCommand(context, start, end - start));
    }
    return macro;
}

// Carries out each part at once and then registers them together as one step. The order is fixed:
// read the range, remove the source of a move, place the copies, clear the target, insert, move
// the range.
int32_t PTrackViewList::moveRange(GAction* action, bool query)
{
    if (query || !action)
        return -1;
    PRangeSelection* range = rangeOf(getSelection());
    const UPoint* origin = pointAttribute(action, "Origin");
    const UPoint* destination = pointAttribute(action, "Destination");
    PTimeScale* scale = getTimeScale();
    if (!range || !origin || !destination || !scale)
        return -1;
    const bool isMove = action->getName().compare("Move") == 0;
    // A drop below the last row counts as the row just after it, however far down the pointer is.
    const int32_t destinationRow = std::min(rowIndexAt(destination->y), countTrackViews());
    const int32_t trackDelta = destinationRow - rowIndexAt(origin->y);
    TTime dropped(gSecondsDomain, 0.0);
    scale->pixelToTime(destination->x, dropped);
    TTime snapped(gSecondsDomain, secondsOf(dropped));
    snapTime(snapped, 0, nullptr, 0);
    // Measured from the start of the range to the snapped drop time, so the start lands on the
    // snap point. A range starting at 8 and dropped at a snapped 12 gives 4, wherever in the range
    // the drag began.
    const double delta = secondsOf(snapped) - secondsOf(range->getStart());
    // Both points have been read by now and must not be used after this, as the action may have
    // held the only reference to them.
    action->removeAttribute("Origin");
    action->removeAttribute("Destination");

    // Has to be taken before the removal below, which deletes the events it is made from.
    MTransferMatrix* matrix = createRangeTransfer(range, isMove);
    if (!matrix)
        return 1;
    MRoot* root = currentRoot();
    MMacroCommand* removal = nullptr;
    if (isMove) {
        removal = new MMacroCommand();
        deleteRange(nullptr, false, true, removal);
        // An empty removal is dropped, so that later code can take a non-null pointer to mean that
        // something was executed and may need undoing.
        if (removal->isEmpty()) {
            removal->release();
            removal = nullptr;
        } else {
            removal->executeNow();
        }
    }
    auto* insertion = new MMacroCommand();
    if (!applyTransfer(matrix, matrix->getOrigin() + delta, insertion, trackDelta, kKeepPriorities, nullptr)) {
        if (removal) {
            // The source events are already gone at this point, so a failed placement has to bring
            // them back before returning.
            removal->undoIfDone();
            removal->release();
        }
        insertion->release();
        matrix->release();
        return -1;
    }

    auto* whole = new MMacroCommand();
    if (removal)
        whole->addCommand(removal);
    UController* controller = UController::getController();
    const bool shift = controller && (controller->getModifiers() & UKeyCode::kShift);
    if (!shift)
        if (MMacroCommand* clearing = clearMoveDestination(delta, trackDelta)) {
            // Has to run before the insertion is executed, otherwise it would cut away the copies
            // just placed in the same span.
            clearing->executeNow();
            whole->addCommand(clearing);
        }
    insertion->executeNow();
    whole->addCommand(insertion);
    const double start = matrix->getOrigin();
    const double end = start + matrix->getLength();
    // The range moves along by the same delta and rows as its events, and as part of the macro, so
    // undoing the step also puts the range back.
    auto* moved = new PRangeSelectionMoveCommand(editedEvent(), shiftedRange(*range, start, end, 0),
                                                 shiftedRange(*range, start + delta, end + delta, trackDelta));
    moved->executeNow();
    whole->addCommand(moved);
    // The parts have been executed one by one already, so the macro is only registered; performing
    // it would apply them a second time.
    whole->registerPerformedWithAction(action, isMove ? tr("Move Range") : tr("Duplicate Range"), root, true);
    whole->release();
    matrix->release();
    return 1;
}

// Places one copy directly after the range and moves the range onto it, so calling it again
// continues the series. A range from 8 to 12 gives a copy at 12 and a new range from 12 to 16.
int32_t PTrackViewList::duplicateRange(GAction* action, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (!range || range->isEmpty())
        return -1;
    if (query)
        return 1;
    MTransferMatrix* matrix = createRangeTransfer(range, false);
    if (!matrix)
        return -1;
    const double start = matrix->getOrigin();
    const double length = matrix->getLength();
    auto* macro = new MMacroCommand();
    const bool placed = applyTransfer(matrix, start + length, macro, 0, kKeepPriorities, nullptr);
    if (placed) {
        macro->addCommand(new PRangeSelectionMoveCommand(editedEvent(), shiftedRange(*range, start, start + length, 0),
                                                         shiftedRange(*range, start + length, start + 2 * length, 0)));
        if (action)
            macro->performWithAction(action, tr("Duplicate"), currentRoot());
        else
            macro->perform(tr("Duplicate"), currentRoot());
    }
    macro->release();
    matrix->release();
    return placed ? 1 : -1;
}

int32_t PTrackViewList::repeatRange(GAction*, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (!range || range->isEmpty())
        return -1;
    if (query)
        return 1;
    const int32_t count = askNumber(tr("Repeat Range"), tr("Count"), 1, 1, kMaxRangeRepeats);
    if (count <= 0)
        return -1;
    MTransferMatrix* matrix = createRangeTransfer(range, false);
    if (!matrix)
        return -1;
    // The limit is applied again here, so the number of copies does not depend on the dialog
    // keeping to its maximum.
    const bool done = repeatTransfer(matrix, std::min(count, kMaxRangeRepeats), false);
    matrix->release();
    return done ? 1 : -1;
}

// Clears the span between the locators on the rows that receive copies and fills it with repeats
// of the range or the selected objects. Deletion and copies go into one transaction.
int32_t PTrackViewList::fillLoop(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (views_.empty() || !selection)
        return -1;
    const TGTransport& transport = TGTransport::instance();
    const double left = secondsOf(transport.getLeftLocator());
    const double right = secondsOf(transport.getRightLocator());
    // Equal or reversed locators leave no span to fill.
    if (!(left < right))
        return -1;
    if (query)
        return selection->isEmpty() ? -1 : 1;
    // Taken before the rows are cleared, so material lying between the locators is still available
    // as the source.
    MTransferMatrix* matrix = rangeOf(selection) ? createRangeTransfer(selection, false)
                                                 : createObjectTransfer(selection, false);
    if (!matrix)
        return -1;
    if (matrix->countTracks() == 0) {
        matrix->release();
        return 0;
    }
    MEditTransaction transaction(currentRoot());
    for (CmILink* link = matrix->getTracks().getFirst(); link; link = link->getNext()) {
        auto* entry = static_cast<MTransferTrack*>(link);
        // A track without events gets no view, so the null passes down to operations and the row
        // is skipped: its content between the locators stays.
        PTrackView* view = entry->countEvents() > 0 ? getTrackView(entry->getIndex()) : nullptr;
        MTrackEvent* track = view ? view->getTrackEvent() : nullptr;
        MEditContext* context = view ? view->currentContext() : nullptr;
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (!operations || (track && track->isLocked()))
            continue;
        operations->deleteRange(transaction, *context, left, right - left, false,
                                view->newEventAccessor(MAccessor::kRead), false);
    }
    // Copies one after another from the left locator, the last one cut at the right. A
    // transfer of no length (point events only) is placed once: stepping by 0 would never
    // reach the right locator.
    const double length = matrix->getLength();
    double t = left;
    bool placed = true;
    while (placed) {
        const double next = t + matrix->getLength();
        const bool last = next > right || length <= 0.0;
        if (next > right)
            matrix->setLength(right - t);
        // Uses the transaction's own macro, so the copies are committed together with the deletion
        // above.
        placed = applyTransfer(matrix, t, transaction.getMacro(), 0, 0, nullptr);
        if (last)
            break;
        t = next;
    }
    matrix->release();
    // A failed placement leaves before either commit.
    if (!placed)
        return -1;
    if (action)
        transaction.commitWithAction(action, tr("Fill Loop"));
    else
        transaction.commit(tr("Fill Loop"));
    return 1;
}

} // namespace lumetra
