// The track list's clipboard commands of ranges (Cut, Cut Time, Copy), Paste in its four
// forms and Insert, through which other windows hand a transfer to the project window.

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>

#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

double secondsOf(const TTime& time) { return time.convertInto(gSecondsDomain); }

// The row of the matrix's first transfer track; false without one.
bool firstRow(const MTransferMatrix& matrix, int32_t& row)
{
    // An empty matrix leaves the caller's row untouched, so callers set it to 0 beforehand.
    auto* first = static_cast<MTransferTrack*>(matrix.getTracks().getFirst());
    if (!first)
        return false;
    row = first->getIndex();
    return true;
}

} // namespace

// The kind is compared before the static cast, so a non-null answer is always a range selection.
// No selection and any other kind both give null. The range may still be empty, which callers test
// for themselves where it matters.
PRangeSelection* PTrackViewList::rangeOf(GSelection* selection)
{
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

// Without a time edit controller the position falls back to 0.0 seconds.
double PTrackViewList::transportSeconds() const
{
    PTimeEditController* controller = getTimeEditController();
    return controller ? secondsOf(controller->getTransportPosition()) : 0.0;
}

// The context's event comes first and the root stands in when there is no context or the context
// has no event. Paste builds its range move command on this event.
MEvent* PTrackViewList::editedEvent() const
{
    MEditContext* context = currentContext();
    return context && context->getEvent() ? context->getEvent() : currentRoot();
}

// A query answers from the selection alone and leaves the clipboard as it is. Both cut commands
// call this for their copying half.
int32_t PTrackViewList::copyRange(GAction*, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (!range || range->isEmpty())
        return -1;
    if (query)
        return 1;
    UClipboard::getClipboard().replaceWith(createRangeTransfer(range, false));
    return 1;
}

int32_t PTrackViewList::cutRange(GAction* action, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (!range || range->isEmpty())
        return -1;
    // The copy has to come first, because the transfer is built from the range that the deletion
    // then empties. On a query it is skipped, so merely checking whether the command applies
    // cannot replace the clipboard's content.
    if (!query)
        copyRange(action, false);
    return deleteRange(action, query, false, nullptr);
}

int32_t PTrackViewList::cutTime(GAction* action, bool query)
{
    PRangeSelection* range = rangeOf(getSelection());
    if (!range || range->isEmpty())
        return -1;
    if (!query)
        copyRange(action, false);
    return deleteTime(action, query);
}

// One willing row is enough, wherever it lies: the rows are asked with a default point, not a real
// position. With no rows, or none willing, the answer depends on whether a track could be created
// for the object.
bool PTrackViewList::canPlaceObject(CmObject* object)
{
    for (PTrackView* view : views_)
        if (view->acceptObject(UPoint(), object))
            return true;
    return canCreateTrackFor(object);
}

// The two mode flags give the four forms. timeMode adds kInsertRoom to the placement; atOrigin
// puts each matrix at its own origin, without snapping and without a row offset. Returns 1 when
// done or possible and -1 otherwise.
int32_t PTrackViewList::paste(GAction* action, bool query, bool timeMode, bool atOrigin)
{
    UClipboard& clipboard = UClipboard::getClipboard();
    const int32_t count = clipboard.getItemCount();
    if (query) {
        // The first matrix or placeable object settles the query with 1. At the origin only a
        // matrix counts, since a loose object carries no origin of its own.
        for (int32_t i = 0; i < count; ++i) {
            CmObject* object = clipboard.getItemAs(i, "CmObject");
            if (!object)
                return -1;
            if (object->isA("MTransferMatrix"))
                return 1;
            if (!atOrigin && canPlaceObject(object))
                return 1;
        }
        return -1;
    }

    // Starting below zero keeps the range from being moved later unless something with a positive
    // length was pasted.
    double longest = -1.0;
    double reported = 0.0;
    PRangeSelection* range = rangeOf(getSelection());
    double time = 0.0;
    if (!atOrigin)
        time = range ? secondsOf(range->getStart()) : transportSeconds();
    const int32_t flags = (atOrigin ? 0 : kSnapPlacement) | (timeMode ? kInsertRoom : 0);
    int32_t offset = 0;
    int32_t answer = 1;
    auto* macro = new MMacroCommand();
    for (int32_t i = 0; i < count; ++i) {
        if (auto* matrix = dynamic_cast<MTransferMatrix*>(clipboard.getItemAs(i, "MTransferMatrix"))) {
            longest = std::max(longest, matrix->getLength());
            if (atOrigin)
                time = matrix->getOrigin();
            int32_t row = 0;
            // The offset is a difference of rows: with the range starting at track 5 and the
            // matrix at row 2 it is 3, so row 2 lands on track 5. Without a range it stays 0.
            if (!atOrigin && range && firstRow(*matrix, row))
                offset = range->firstTrack() - row;
            auto* sub = new MMacroCommand();
            // One refused matrix ends the whole paste. With the answer at -1 the outer macro is
            // never performed, so commands gathered for earlier items are dropped with it.
            if (!applyTransfer(matrix, time, sub, offset, flags, &reported)) {
                sub->release();
                answer = -1;
                break;
            }
            // An empty sub-macro is released here, while a filled one passes to the outer macro
            // and must not be released again.
            if (sub->isEmpty())
                sub->release();
            else
                macro->addCommand(sub);
        } else if (CmObject* object = clipboard.getItemAs(i, "CmObject")) {
            // Any counted object: events keep a count of their own without being shared
            // objects.
            auto* loose = new MTransferMatrix();
            loose->addEntry(0.0, object);
            auto* sub = new MMacroCommand();
            // Each loose object goes to the row of its clipboard index, counted from the range's
            // first track: with that track at 3, items 0, 1 and 2 go to rows 3, 4 and 5.
            const int32_t row = i + (range ? range->firstTrack() : 0);
            // Unlike a matrix, a loose object that is refused is just left out and the paste goes
            // on.
            if (applyTransfer(loose, time, sub, row, flags, &reported) && !sub->isEmpty()) {
                macro->addCommand(sub);
                longest = std::max(longest, loose->getLength());
            } else {
                sub->release();
            }
            loose->release();
        }
    }
    if (answer == 1 && !macro->isEmpty()) {
        // The range follows the pasted material: a reported start of 12.0 and a longest item of
        // 4.0 give 12.0 to 16.0. As the move is part of the same macro, undoing the paste also
        // brings back the old range.
        if (range && longest > 0.0) {
            auto* before = new PRangeSelection(*range);
            auto* after = new PRangeSelection(*range);
            after->setRange(TTime(gSecondsDomain, reported), TTime(gSecondsDomain, reported + longest));
            macro->addCommand(new PRangeSelectionMoveCommand(editedEvent(), before, after));
        }
        if (action)
            macro->performWithAction(action, tr("Paste"), currentRoot());
        else
            macro->perform(tr("Paste"), currentRoot());
    }
    macro->release();
    return answer;
}

int32_t PTrackViewList::insertTransfer(GAction* action, bool query, bool insertRoom)
{
    // A query always answers 1 without looking at the action. Whether a matrix is attached is
    // found out only on the real run, which returns 0 without one.
    if (query)
        return 1;
    CmObject* attribute = action ? action->getAttribute("Transfer") : nullptr;
    auto* matrix = attribute && attribute->isA("MTransferMatrix") ? static_cast<MTransferMatrix*>(attribute) : nullptr;
    if (!matrix)
        return 0;
    GSelection* selection = getSelection();
    PRangeSelection* range = rangeOf(selection);

    int32_t offset = 0;
    // A non-null matrix came from the action, so the action can be used without a test from here
    // on. SelectedTrack takes precedence while there are rows, then NewTracks, and DestTrack is
    // the fallback.
    if (action->getIntAttribute("SelectedTrack") != 0 && !views_.empty()) {
        if (range && !range->isEmpty()) {
            int32_t row = 0;
            offset = range->firstTrack() - (firstRow(*matrix, row) ? row : 0);
        } else {
            // The first selected track decides; with none selected the offset stays 0.
            for (int32_t i = 0; i < countTrackViews(); ++i) {
                MTrackEvent* track = views_[size_t(i)]->getTrackEvent();
                if (track && track->isSelected()) {
                    offset = i;
                    break;
                }
            }
        }
    } else if (action->getIntAttribute("NewTracks") != 0) {
        // One past the last row: with 8 rows, numbered 0 to 7, the offset is 8.
        offset = countTrackViews();
    } else {
        offset = action->getIntAttribute("DestTrack");
    }

    int32_t flags = 0;
    double time = 0.0;
    CmObject* at = action->getAttribute("Time");
    // A time handed over by the caller is used exactly, without snapping. Only a time taken from
    // the range or the transport is snapped.
    if (at && at->isA("TTime")) {
        time = secondsOf(*static_cast<TTime*>(at));
    } else {
        time = range ? secondsOf(range->getStart()) : transportSeconds();
        flags = kSnapPlacement;
    }
    if (insertRoom)
        flags |= kInsertRoom;
    if (action->getIntAttribute("OneTrack") != 0)
        flags |= kOneTrack;

    if (selection && selection->getKind() == GSelection::kKindList && !selection->isEmpty()) {
        // The selection must be hidden while it still holds its objects, so this comes before
        // removeAll. A range selection is kept.
        hideSelection(selection);
        selection->removeAll();
    }
    MEditTransaction transaction(currentRoot());
    if (!applyTransfer(matrix, time, transaction.getMacro(), offset, flags, nullptr))
        return 0;
    transaction.commit(tr("Insert"));
    return 1;
}

} // namespace lumetra
