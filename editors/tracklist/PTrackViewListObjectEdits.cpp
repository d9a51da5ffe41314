// The "Edit" commands of the track list that take the object selection as a whole:
// Delete, Cut, Copy, Duplicate (from the menu), Repeat and To Real Copy.

#include "editors/tracklist/PTrackViewList.h"

#include "editors/eventframework/PParamDialog.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace {

// Past the end of placed copies that a scroll brings into view.
constexpr int32_t kScrollMargin = 20;

bool hasObjects(GSelection* selection) { return selection && !selection->isEmpty(); }

// Shuffle counts as off without a snapper or with one of another type; the isA test has to come
// before the static_cast.
bool isShuffle(const PTrackViewList& list)
{
    CmObject* snapper = list.getSnapper();
    return snapper && snapper->isA("PTimeSnapper") && static_cast<PTimeSnapper*>(snapper)->isShuffleMode();
}

} // namespace

bool PTrackViewList::askRepeat(int32_t& count, bool& shared) { return PParamDialog::askRepeat(count, shared); }

// There are two ways in. An action with an "Object" attribute deletes that one event, selected or
// not; otherwise the selected events of the unlocked rows are deleted in one transaction.
int32_t PTrackViewList::deleteObjects(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (!selection || views_.empty())
        return -1;
    CmObject* named = action ? action->getAttribute("Object") : nullptr;
    if (named) {
        if (query)
            return -1;
        // The attribute can hold an object of another type, so the cast depends on isA. Such an
        // object, like an event that refuses removal, ends the call with nothing changed.
        auto* event = named->isA("MEvent") ? static_cast<MEvent*>(named) : nullptr;
        if (!event || !event->canRemove())
            return 1;
        selection->remove(event);
        PTrackView* view = trackViewOf(event);
        if (!view)
            return 1;
        MTrackEvent* track = view->getTrackEvent();
        if (track && track->isLocked())
            return -1;
        MEditContext* context = view->currentContext();
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (!operations)
            return 1;
        MEditTransaction transaction(currentRoot(), nullptr, isShuffle(*this));
        operations->removeEvent(transaction, *context, event);
        transaction.attachToAction(action, tr("Delete"));
        return 1;
    }
    if (!hasObjects(selection))
        return -1;

    MEditTransaction transaction(currentRoot(), nullptr, isShuffle(*this));
    for (PTrackView* view : views_) {
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (!operations || (track && track->isLocked()))
            continue;
        for (MEvent* event : MEventOperations::readEvents(view->newEventAccessor(MAccessor::kRead))) {
            if (!selection->contains(event))
                continue;
            // A query runs the same removal into its local transaction and leaves without a commit
            // once one event has put something into it. Delete is thus offered by the same
            // conditions it is carried out under.
            if (operations->removeEvent(transaction, *context, event) && query && !transaction.isEmpty())
                return 1;
        }
    }
    if (query)
        return -1;
    if (action)
        transaction.commitWithAction(action, tr("Delete"));
    else
        transaction.commit(tr("Delete"));
    return 1;
}

int32_t PTrackViewList::cutObjects(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (!hasObjects(selection))
        return -1;
    // The clipboard has to be filled first, because the deletion below takes away the events the
    // transfer is made from.
    if (!query)
        UClipboard::getClipboard().replaceWith(createObjectTransfer(selection, false));
    // The query is passed on as well, so Cut is offered only where Delete would be.
    return deleteObjects(action, query);
}

int32_t PTrackViewList::copyObjectsToClipboard(GAction*, bool query)
{
    GSelection* selection = getSelection();
    if (!hasObjects(selection))
        return -1;
    if (!query)
        UClipboard::getClipboard().replaceWith(createObjectTransfer(selection, false));
    return 1;
}

namespace {

// The old selection goes before the copies come in (they arrive selected).
void dropSelection(PTrackViewList& list, GSelection* selection)
{
    // Notification stays off until takeUpCopies turns it on again. A path that returned between
    // the two calls would leave the selection silent.
    selection->setNotifying(false);
    // Hiding works from the selection's contents, so it has to come before removeAll.
    list.hideSelection(selection);
    selection->removeAll();
    list.markSelectionShown();
}

void takeUpCopies(GSelection* selection, MRoot* root)
{
    selection->update(root, 1);
    // Comes after the update, so the selection is not announced while it is between the old
    // objects and the copies.
    selection->setNotifying(true);
}

} // namespace

void PTrackViewList::scrollToSecondsEnd(double seconds)
{
    PTimeScale* scale = getTimeScale();
    URect visible;
    if (!scale || !getVisibleRect(visible))
        return;
    int32_t x = 0;
    scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
    // A rectangle of no width, 20 pixels past the end. It takes its top and bottom from the
    // visible area, so the view does not scroll vertically.
    scrollRectIntoView(URect(x + kScrollMargin, visible.top, x + kScrollMargin, visible.bottom));
}

int32_t PTrackViewList::duplicateObjects(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    if (!hasObjects(selection))
        return -1;
    if (query)
        return 1;
    MTransferMatrix* matrix = createObjectTransfer(selection, false);
    // Leaves before dropSelection, so a failed transfer keeps the old selection.
    if (!matrix)
        return -1;
    dropSelection(*this, selection);
    MRoot* root = currentRoot();
    auto* macro = new MMacroCommand();
    const bool placed =
        applyTransfer(matrix, matrix->getOrigin() + matrix->getLength(), macro, 0, kKeepPriorities, nullptr);
    if (placed && !macro->isEmpty()) {
        if (action)
            macro->performWithAction(action, tr("Duplicate"), root);
        else
            macro->perform(tr("Duplicate"), root);
    }
    macro->release();
    takeUpCopies(selection, root);
    // The copies fill the stretch right after the originals: with origin 10 and length 4 they
    // cover 14 to 18, and the view scrolls to 18. This still reads the matrix, which is why its
    // release follows.
    if (placed)
        scrollToSecondsEnd(matrix->getOrigin() + 2.0 * matrix->getLength());
    matrix->release();
    return 1;
}

int32_t PTrackViewList::repeatObjects(GAction*, bool query)
{
    GSelection* selection = getSelection();
    if (!hasObjects(selection))
        return -1;
    if (query)
        return 1;
    int32_t count = 0;
    bool shared = false;
    // Asked before the selection is dropped, so declining the dialog leaves everything as it was.
    if (!askRepeat(count, shared))
        return -1;
    MTransferMatrix* matrix = createObjectTransfer(selection, shared);
    if (!matrix)
        return 1;
    dropSelection(*this, selection);
    // Worked out while the matrix is still held. Origin 10, length 4 and a count of 3 give 12 + 10
    // + 4 = 26: the originals end at 14 and three copies follow.
    const double end = count * matrix->getLength() + matrix->getOrigin() + matrix->getLength();
    const bool placed = repeatTransfer(matrix, count, shared);
    matrix->release();
    takeUpCopies(selection, currentRoot());
    if (placed)
        scrollToSecondsEnd(end);
    return 1;
}

// Gives selected events whose node has more than one user a clone of their own. Two selected
// events sharing a node get a clone each, since the macro is performed only after the loop.
int32_t PTrackViewList::makeRealCopies(GAction* action, bool query)
{
    if (!getSelection() || views_.empty())
        return -1;
    GSelection* selection = getSelection();
    // A query leaves this null; it returns inside the loop or right after it, before the macro is
    // used.
    MMacroCommand* macro = query ? nullptr : new MMacroCommand();
    for (PTrackView* view : views_) {
        MEditContext* context = view->currentContext();
        if (!context)
            continue;
        for (MEvent* event : MEventOperations::readEvents(view->newEventAccessor(MAccessor::kRead))) {
            MDataNode* node = event->getNode();
            if (!selection->contains(event) || !node || node->getUserCount() <= 1)
                continue;
            if (query)
                return 1;
            auto* own = dynamic_cast<MDataNode*>(node->clone());
            if (!own)
                continue;
            macro->addCommand(new MSetNodeCommand(event, context->getNode(), own));
        }
    }
    if (query)
        return 0;
    // When no selected event shares its node the macro stays empty, and nothing is performed
    // although the call still returns 1.
    if (!macro->isEmpty()) {
        if (action)
            macro->performWithAction(action, tr("Convert to Real Copies"), currentRoot());
        else
            macro->perform(tr("Convert to Real Copies"), currentRoot());
    }
    macro->release();
    return 1;
}

} // namespace lumetra
