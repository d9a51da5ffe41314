// The event viewer's edits of a range selection: copy, cut, delete, crop, insert silence,
// delete time, cut time, split at the range edges, and the range tool's move.

#include "editors/eventframework/MEventViewer.h"

#include <cstring>

#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEventOperations.h"
#include "model/commands/MCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

UTranslatedString deleteText{"Delete"};
UTranslatedString cutText{"Cut"};
UTranslatedString cropText{"Crop"};
UTranslatedString insertSilenceText{"Insert Silence"};
UTranslatedString deleteTimeText{"Delete Time"};
UTranslatedString cutTimeText{"Cut Time"};
UTranslatedString splitRangeText{"Split Range"};
UTranslatedString moveRangeText{"Move Range"};


} // namespace

// Gives the range's two ends as absolute seconds, whatever domain the range itself keeps them in.
// Without a range, or with an empty one, it returns false and leaves both outputs untouched.
bool MEventViewer::rangeSeconds(double& start, double& end)
{
    PRangeSelection* range = asRangeSelection(peekSelection());
    if (!range || range->isEmptyRange())
        return false;
    TTime a(gSecondsDomain, 0.0), b(gSecondsDomain, 0.0);
    toAbsolute(*range, range->getStart(), a);
    toAbsolute(*range, range->getEnd(), b);
    start = a.convertInto(gSecondsDomain);
    end = b.convertInto(gSecondsDomain);
    return true;
}

// Needs only a selection that is not empty, so it copies plainly selected events as well as a
// range.
int32_t MEventViewer::copyRange(GAction*, bool query)
{
    GSelection* selection = peekSelection();
    if (!selection || selection->isEmpty())
        return -1;
    if (query)
        return 1;
    UClipboard::getClipboard().replaceWith(copyRangeEvents(0));
    return 1;
}

// The shared body of the range edits. Each context's event operations add their steps to one
// transaction, so the edit is a single action over all of them. A query goes through the same
// calls with the query flag set and returns before the commit.
int32_t MEventViewer::rangeEdit(GAction* action, bool query, RangeEdit edit)
{
    const bool cut = edit == RangeEdit::kCut || edit == RangeEdit::kCutTime;
    if (cut) {
        GSelection* selection = peekSelection();
        if (!selection || selection->isEmpty())
            return -1;
        if (query)
            return 1;
        // The clipboard gets its copy before the events are deleted, since the copy is read from
        // the live selection.
        UClipboard::getClipboard().replaceWith(copyRangeEvents(0));
    }
    double start = 0.0, end = 0.0;
    if (!rangeSeconds(start, end))
        return 0;
    const double length = end - start;
    MEditTransaction transaction(currentRoot(), nullptr, false);
    for (int32_t i = 0; i < countContexts(); ++i) {
        MEditContext* context = contextAt(i);
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (!operations)
            continue;
        MAccessor* accessor = createEventIterator(MAccessor::kRead, context);
        restrictToRangeLanes(accessor);
        bool answer = false;
        switch (edit) {
        case RangeEdit::kDelete:
        case RangeEdit::kCut:
            answer = operations->deleteRange(transaction, *context, start, length, query, accessor, false);
            break;
        case RangeEdit::kCrop:
            answer = operations->cropRange(transaction, *context, start, length, query, accessor);
            break;
        case RangeEdit::kInsertSilence:
            answer = operations->insertTime(transaction, *context, start, length, query, false, accessor);
            break;
        case RangeEdit::kDeleteTime:
        case RangeEdit::kCutTime:
            answer = operations->deleteTime(transaction, *context, start, length, query, false, accessor);
            break;
        case RangeEdit::kSplit:
            // A query tries the split on the selected events and drops what it made.
            answer = operations->splitRange(transaction, *context, start, length, false, query, accessor);
            break;
        }
        if (query)
            return answer ? 1 : 0;
    }
    if (query || transaction.isEmpty())
        return 0;
    // After a delete or a cut the range shrinks to its start. It then counts as empty, so
    // rangeSeconds turns down a second edit until a new range is made.
    if (edit == RangeEdit::kDelete || edit == RangeEdit::kCut)
        if (PRangeSelection* range = asRangeSelection(peekSelection()))
            range->setEnd(range->getStart());
    // Indexed by the value of the edit, so the texts have to stay in the order of RangeEdit, and a
    // new kind of edit needs its entry here.
    static UTranslatedString* const kTexts[] = {&deleteText,      &cutText,      &cropText,      &insertSilenceText,
                                                      &deleteTimeText, &cutTimeText, &splitRangeText};
    transaction.commitWithAction(action, kTexts[int32_t(edit)]->getText());
    return 1;
}

// Moves the range's contents and the range itself by the same time. The removal, the clearing of
// the new place, the paste and the move of the range are built as separate commands and performed
// in that order by one outer macro, so a single undo takes them all back.
int32_t MEventViewer::moveRange(GAction* action, bool query)
{
    double start = 0.0, end = 0.0;
    PRangeSelection* range = asRangeSelection(peekSelection());
    if (!range || !rangeSeconds(start, end))
        return 0;
    if (query)
        return -1;
    auto* origin = action ? dynamic_cast<UPoint*>(action->getAttribute("Origin")) : nullptr;
    auto* destination = action ? dynamic_cast<UPoint*>(action->getAttribute("Destination")) : nullptr;
    if (!origin || !destination)
        return -1;
    int32_t fromLane = 0, toLane = 0;
    if (!hasOption(kNoLanes)) {
        if (!yToKey(origin->y, fromLane))
            fromLane = 0;
        if (!yToKey(destination->y, toLane))
            toLane = 0;
    }
    const int32_t laneDelta = toLane - fromLane;
    TTime dropped(gSecondsDomain, pixelSeconds(destination->x));
    snapTime(dropped, destination->y, nullptr, 0);
    // The shift is measured from the start of the range and not from the point where it was
    // grabbed. A range from 4 to 6 s with a drop that snaps to 10 gets a shift of 6 and ends up at
    // 10 to 12.
    const double delta = dropped.convertInto(gSecondsDomain) - start;
    // Both points have been read in full by now. They must not be used below, as the action may
    // have held the last reference to them.
    action->removeAttribute("Origin");
    action->removeAttribute("Destination");

    auto* copy = dynamic_cast<MTransferMatrix*>(copyRangeEvents(1));
    if (!copy)
        return 1;
    auto* paste = new MMacroCommand();
    // The paste is prepared first, while the events are still in place, though it is performed
    // after the removal. If it yields no commands, the method stops before anything has been
    // changed.
    if (!pasteRangeEvents(copy->getOrigin() + delta, copy, paste, hasOption(kNoLanes) ? -1 : toLane,
                          MEditContextHolder::kPasteNoFrontOrder, 0)) {
        paste->release();
        copy->release();
        return -1;
    }
    copy->release();

    auto* outer = new MMacroCommand();
    // The range's events leave it (the position-locked ones stay)...
    auto* removal = new MMacroCommand();
    {
        // The transaction writes its steps into "removal" and is not committed by itself. The
        // block ends it before the commands are counted.
        MEditTransaction transaction(currentRoot(), removal, false);
        for (int32_t i = 0; i < countContexts(); ++i) {
            MEditContext* context = contextAt(i);
            MEventOperations* operations = context ? context->getEventOperations() : nullptr;
            if (!operations)
                continue;
            MAccessor* accessor = createEventIterator(MAccessor::kRead, context);
            restrictToRangeLanes(accessor);
            operations->deleteRange(transaction, *context, start, end - start, false, accessor, true);
        }
    }
    if (removal->getCommandCount() > 0)
        outer->addCommand(removal);
    else
        removal->release();
    // ...what they land on gives way unless Shift is held...
    UController* controller = UController::getController();
    // Without a controller Shift counts as not held, and the overlaps are removed.
    if (!controller || !(controller->getModifiers() & UKeyCode::kShift)) {
        auto* overlaps = new MMacroCommand();
        for (int32_t i = 0; i < countContexts(); ++i) {
            MEditContext* context = contextAt(i);
            MEventOperations* operations = context ? context->getEventOperations() : nullptr;
            // Clears the stretch where the range lands. It comes before the paste, which keeps it
            // from hitting the pasted events, and only contexts whose operations delete overlaps
            // take part.
            if (operations && operations->deletesOverlaps())
                overlaps->addCommand(new MRemoveOverlapsPostCommand(context, start + delta, end - start));
        }
        if (overlaps->getCommandCount() > 0)
            outer->addCommand(overlaps);
        else
            overlaps->release();
    }
    // ...they are pasted at their new place, and the range follows them.
    outer->addCommand(paste);
    auto* before = static_cast<PRangeSelection*>(range->clone());
    auto* after = static_cast<PRangeSelection*>(range->clone());
    TTime movedStart(range->getDomain(), 0.0), movedEnd(range->getDomain(), 0.0);
    // The range may keep its ends in a domain other than seconds, so each moved end is converted
    // back before it is set.
    toRange(*range, TTime(gSecondsDomain, start + delta), movedStart);
    toRange(*range, TTime(gSecondsDomain, end + delta), movedEnd);
    after->setRange(movedStart, movedEnd);
    if (laneDelta != 0)
        after->shiftTracks(laneDelta);
    MEditContext* current = currentContext();
    // The command takes both clones, for undo and redo; the live range is not changed here before
    // the macro is performed.
    outer->addCommand(new PRangeSelectionMoveCommand(current ? current->getEvent() : nullptr, before, after));
    outer->performWithAction(action, moveRangeText.getText(), currentRoot());
    outer->release();
    return 1;
}

} // namespace lumetra
