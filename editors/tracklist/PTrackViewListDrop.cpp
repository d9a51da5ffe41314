// The track view list's drag and drop: the feedback a drag gets when it enters, whether a
// drop at a point can be taken, and what a drop from elsewhere does.

#include "editors/tracklist/PTrackViewList.h"

#include <cstring>
#include <vector>

#include "editors/timeframework/MTransferTrack.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackListDragFeedback.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

namespace {

constexpr uint32_t kShiftModifier = 0x1;

// A missing context or missing operations counts as a refusal, so callers may pass the context of
// a row unchecked.
bool contextTakes(MEditContext* context, CmObject* object)
{
    MEventOperations* operations = context ? context->getEventOperations() : nullptr;
    return operations && operations->accepts(object);
}

bool isShuffleSnapper(CmObject* snapper)
{
    return snapper && snapper->isA("PTimeSnapper") && static_cast<PTimeSnapper*>(snapper)->isShuffleMode();
}

// Rows expect points relative to their own frame: for a row whose top is at 120, a list point at y
// 150 becomes y 30.
UPoint inRow(const PTrackView& row, const UPoint& where)
{
    return UPoint(where.x - row.getFrame().left, where.y - row.getFrame().top);
}

// Only the first item is looked at. A matrix further back in the pack is not found, and the drag
// is then handled as one of loose objects.
MTransferMatrix* matrixIn(UDragPack* drag)
{
    CmObject* item = drag->getItemCount() > 0 ? drag->getItemAs(0, "MTransferMatrix") : nullptr;
    return item && item->isA("MTransferMatrix") ? static_cast<MTransferMatrix*>(item) : nullptr;
}

} // namespace

// Installs one of the list's own feedbacks and returns true, or leaves the drag to the base class.
// The choice depends on where the drag began, then on the selection and the snapper.
bool PTrackViewList::onDragEnter(const UPoint& where, UDragPack* drag)
{
    if (!drag)
        return MTimeView::onDragEnter(where, drag);
    GDropFeedback* feedback = nullptr;
    if (drag->isSource(this)) {
        GSelection* selection = getSelection();
        if (countTrackViews() > 0 && selection && selection->getKind() == GSelection::kKindList) {
            // In shuffle mode row markers are used whatever the number of objects. Otherwise
            // outlines are shown only up to kMaxDragOutlines objects, and a larger selection gets
            // the base class's treatment.
            if (isShuffleSnapper(getSnapper()))
                feedback = new PTrackViewRowMarkers(this, drag);
            else if (selection->getSize() <= kMaxDragOutlines)
                feedback = new PTrackViewMoveFeedback(this, drag);
        }
    } else {
        // A drag that began in one of the rows is declined here, so the list puts no insert marker
        // over it.
        for (PTrackView* row : views_)
            if (drag->isSource(row))
                return false;
        feedback = new PTrackViewInsertMarker(this, drag);
    }
    if (!feedback)
        return MTimeView::onDragEnter(where, drag);
    // Reached only with a feedback of the list's own; in the other cases the editor's manipulating
    // state is left alone.
    if (GEditController* editor = getEditController())
        editor->setManipulating(true);
    drag->setFeedback(feedback);
    return true;
}

// Decides for the list's own drags by shifting each source row and asking the row it would land
// on. One locked target or one refused object turns down the whole drop. Drags from elsewhere go
// to the base class.
bool PTrackViewList::canAcceptDrop(const UPoint& where, UDragPack* drag)
{
    if (!drag)
        return false;
    if (!drag->isSource(this))
        return MTimeView::canAcceptDrop(where, drag);
    // The drag keeps its start in global coordinates while where is local, so it is converted
    // before the rows are compared. Grabbed in row 2 and held over row 5, the shift is 3.
    UPoint start = drag->getStartPoint();
    globalToLocal(start);
    int32_t shift = rowIndexAt(where.y) - rowIndexAt(start.y);
    if (shift == 0)
        return true;
    const URect& dragged = drag->getDragRect();
    const int32_t topRow = rowIndexAt(dragged.top);
    // Limits an upward move so that the topmost dragged row ends at row 0: with that row at 1 and
    // a shift of -3, the shift becomes -1.
    if (topRow >= 0 && topRow + shift < 0)
        shift = -topRow;
    // Asked again because the limit can bring the shift to 0, namely when the topmost row was
    // already row 0.
    if (shift == 0)
        return true;

    GSelection* selection = getSelection();
    PRangeSelection* range = rangeOf(selection);
    for (int32_t row = 0; row < countTrackViews(); ++row) {
        PTrackView* source = views_[size_t(row)];
        CmLinkedList moving;
        if (range) {
            if (row < range->firstTrack() || row > range->lastTrack())
                continue;
            // The drag rectangle is in list coordinates, so its sides are made relative to the
            // row. Vertically the row's full height is taken, as the range covers whole rows.
            const int32_t left = source->getFrame().left;
            source->collectObjectsInRect(
                URect(dragged.left - left, 0, dragged.right - left, source->getFrame().getHeight()), moving);
        } else if (selection) {
            // The selection is walked once per row, and each pass keeps only the objects whose
            // track sits at that row.
            CmIterator* it = selection->newIterator();
            while (CmObject* object = it->next()) {
                MTrackEvent* track = nullptr;
                int32_t at = -1;
                if (findTrackOf(object, track, at) && at == row)
                    moving.add(object);
            }
            delete it;
        }
        if (moving.isEmpty())
            continue;
        // The target is null when the shifted row lies outside the list: row 6 shifted by 3 among
        // 8 rows. Each object must then be one a new track can be created for.
        PTrackView* target = getTrackView(row + shift);
        MTrackEvent* targetTrack = target ? target->getTrackEvent() : nullptr;
        if (targetTrack && targetTrack->isLocked())
            return false;
        CmIterator* it = moving.newIterator();
        bool refused = false;
        while (CmObject* object = it->next()) {
            refused = target ? !contextTakes(target->currentContext(), object) : !canCreateTrackFor(object);
            if (refused)
                break;
        }
        // The iterator belongs to this method, so it is deleted before the refusal can return.
        delete it;
        if (refused)
            return false;
    }
    return true;
}

bool PTrackViewList::acceptObject(const UPoint& where, CmObject* object)
{
    if (!object)
        return false;
    // The class name is compared exactly. Anything else is treated as a single object and goes to
    // the row under the point or, below the rows, to the test for a new track.
    if (std::strcmp(object->getClassName(), "MTransferMatrix") != 0) {
        if (PTrackView* row = trackViewAt(where))
            return row->acceptObject(inRow(*row, where), object);
        return canCreateTrackFor(object);
    }
    // With no rows there is nothing to conflict with, so any matrix is accepted.
    if (countTrackViews() == 0)
        return true;
    auto* matrix = static_cast<MTransferMatrix*>(object);
    const int32_t under = rowIndexAt(where.y);
    const int32_t first = matrix->firstTrackIndex();
    for (CmILink* link = matrix->getTracks().getFirst(); link; link = link->getNext()) {
        auto* transfer = static_cast<MTransferTrack*>(link);
        // The matrix's first track is put under the pointer and the others keep their distance:
        // over row 4, with first index 2, a transfer track of index 3 meets row 5. A track that
        // finds no row there settles the answer as yes.
        PTrackView* target = getTrackView(under + transfer->getIndex() - first);
        if (!target)
            return true;
        MTrackEvent* track = target->getTrackEvent();
        if (track && track->isLocked())
            return false;
        MEditContext* context = target->currentContext();
        if (contextTakes(context, transfer))
            return true;
        // A row of a different kind refuses at once. With the right kind a single acceptable event
        // suffices, and only when none is acceptable does the loop go on to the next transfer
        // track.
        if (!track || !track->isA(transfer->getKindName().text()))
            return false;
        for (CmIDLink* each = transfer->getEvents().getFirst(); each; each = each->getNext())
            if (contextTakes(context, each))
                return true;
    }
    return false;
}

bool PTrackViewList::onDrop(const UPoint& where, UDragPack* drag)
{
    if (!drag)
        return false;
    // The list's own drags end here, either in the row for folder data or in the base class. They
    // never reach dropFromElsewhere, which would insert the objects as new material.
    if (drag->isSource(this)) {
        CmObject* grabbed = drag->getGrabbedObject();
        if (grabbed && grabbed->isA("MFolderDataEvent")) {
            PTrackView* row = trackViewAt(where);
            return row && row->onDrop(inRow(*row, where), drag);
        }
        return MTimeView::onDrop(where, drag);
    }
    if (MTimeView::onDrop(where, drag))
        return true;
    return dropFromElsewhere(where, drag) != 0;
}

// Returns 2 when the drop was carried out and 0 when nothing was done.
int32_t PTrackViewList::dropFromElsewhere(const UPoint& where, UDragPack* drag)
{
    takeDroppedObjects(drag);
    MTransferMatrix* matrix = matrixIn(drag);
    UController* controller = UController::getController();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    // With Shift held, a single object is dropped onto the event under the pointer instead of
    // being placed in time. If that is impossible the drop ends with 0 and does not fall back to
    // placement.
    if (modifiers & kShiftModifier) {
        if (matrix || drag->getItemCount() > 1)
            return 0;
        PTrackView* row = trackViewAt(where);
        CmObject* dropped = drag->getItemCount() > 0 ? drag->getItemAs(0, "CmObject") : nullptr;
        if (!row || !dropped)
            return 0;
        CmObject* under = row->getObjectAt(inRow(*row, where));
        MEditContext* context = row->currentContext();
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (!under || !under->isA("MEvent") || !operations || !operations->accepts(dropped))
            return 0;
        return operations->dropOnEvent(*context, static_cast<MEvent*>(under), dropped) ? 2 : 0;
    }

    // Set only when the matrix is built here. This method then owns it and releases it on each way
    // out, whereas a matrix taken from the drag is not released.
    MTransferMatrix* local = nullptr;
    if (!matrix) {
        // Every carried object: events are counted objects here without being shared ones.
        for (int32_t i = 0; i < drag->getItemCount(); ++i)
            if (CmObject* object = drag->getItemAs(i, "CmObject")) {
                if (!local)
                    local = new MTransferMatrix();
                // All loose objects enter at offset 0.0, so they share one start time.
                local->addEntry(0.0, object);
            }
        matrix = local;
    }
    if (!matrix)
        return 0;

    PTimeScale* scale = getTimeScale();
    // The time is created in the scale's own domain for the pixel conversion and is turned into
    // seconds only when handed to applyTransfer.
    TTime time(scale ? scale->getDomain() : gSecondsDomain, 0.0);
    if (!scale || !scale->pixelToTime(where.x, time)) {
        if (local)
            local->release();
        return 0;
    }
    snapTime(time, where.y, drag, 0);
    int32_t targetRow = rowIndexAt(where.y);
    // Makes the matrix's first track land under the pointer: over row 5 with first index 2 the
    // offset is 3, and 3 plus 2 gives row 5 again.
    if (matrix->firstTrackIndex() > 0)
        targetRow -= matrix->firstTrackIndex();

    GSelection* selection = getSelection();
    if (selection && selection->getKind() == GSelection::kKindList && !selection->isEmpty()) {
        hideSelection(selection);
        selection->removeAll();
    }
    MEditTransaction transaction(currentRoot());
    const bool placed = applyTransfer(matrix, time.convertInto(gSecondsDomain), transaction.getMacro(), targetRow,
                                      kSnapPlacement, nullptr);
    // The transaction is committed only after a successful placement. The local matrix is released
    // after that, since the placement reads from it.
    if (placed)
        transaction.commit(tr("Drop into project"));
    if (local)
        local->release();
    return placed ? 2 : 0;
}

} // namespace lumetra
