// The end of a drag of selected objects: moved or copied by a time offset and a number of
// rows, onto other tracks and onto new tracks below the last one, as one undoable edit.

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <map>

#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/containers/CmArray.h"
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
#include "model/MVirtualGroup.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr uint32_t kShiftKey = UKeyCode::kShift;
constexpr double kNoLowest = 100000000000.0;

// Returns a pointer into the action's own attribute, so it must not be used once that attribute is
// removed. A missing attribute and one of another type both come back as null.
const UPoint* pointAttribute(GAction* action, const char* name)
{
    CmObject* object = action->getAttribute(name);
    return object && object->isA("UPoint") ? static_cast<UPoint*>(object) : nullptr;
}

const URect* rectAttribute(GAction* action, const char* name)
{
    CmObject* object = action->getAttribute(name);
    return object && object->isA("URect") ? static_cast<URect*>(object) : nullptr;
}

// The list's snapper is typed only as CmObject, so its class is checked before the cast. A list
// with no snapper, or one of another class, gives null, and moveObjects then works outside shuffle
// mode.
PTimeSnapper* snapperOf(const PTrackViewList& list)
{
    CmObject* snapper = list.getSnapper();
    return snapper && snapper->isA("PTimeSnapper") ? static_cast<PTimeSnapper*>(snapper) : nullptr;
}

// The copies made for a row that have not gone into the transaction yet: released with
// the row unless the transaction took them.
struct PendingCopies {
    CmArray list{0, 10};
    // Index of the first copy not yet handed out. Copies before it belong to whoever took them,
    // and those from it onwards are released by the destructor.
    int32_t next = 0;
    ~PendingCopies()
    {
        for (int32_t i = next; i < list.getCount(); ++i)
            if (CmObject* copy = list.at(i))
                copy->release();
        list.removeAll();
    }
    // Hands out the copies in list order and gives null once they run out. The caller pairs the
    // n-th copy with the n-th source event, so it must call this exactly once per event.
    MEvent* take() { return next < list.getCount() ? static_cast<MEvent*>(list.at(next++)) : nullptr; }
};

} // namespace

int32_t PTrackViewList::moveObjects(GAction* action, bool query)
{
    // A query gets -1 before anything is read or changed. The same value later means that no edit
    // was committed.
    if (query || !action)
        return -1;
    GSelection* selection = getSelection();
    if (!selection || views_.empty())
        return -1;
    // Any action name other than "Move" is treated as a copy.
    const bool isMove = action->getName().compare("Move") == 0;
    PTimeSnapper* snapper = snapperOf(*this);
    const bool shuffleMode = snapper && snapper->isShuffleMode();
    UScale* rows = getRowScale();
    PTimeScale* scale = getTimeScale();

    int32_t rowDelta = 0;
    double timeDelta = 0.0;
    bool light = false;
    const UPoint* origin = pointAttribute(action, "Origin");
    const UPoint* destination = pointAttribute(action, "Destination");
    if (origin && destination && rows && scale) {
        if (!isMove)
            light = action->getIntAttribute("LightCopy") != 0;
        // Both positions are turned into row indexes first, so only whole rows count. A drag that
        // stays within one row gives 0, however far the pointer moved vertically.
        rowDelta = rowIndexAt(destination->y) - rowIndexAt(origin->y);
        // The pack rectangle limits an upward move so that its top row stops at row 0. With the
        // top at row 2 and a drag of -5 rows, 2 - 5 is below 0 and rowDelta becomes -2. There is
        // no matching limit at the bottom, because rows past the end get new tracks.
        if (const URect* pack = rectAttribute(action, "Pack Size")) {
            const int32_t top = rowIndexAt(pack->top);
            if (top + rowDelta < 0)
                rowDelta = -top;
        }
        if (destination->x != origin->x) {
            double start = 0.0, offset = 0.0;
            TTime t(gSecondsDomain, 0.0);
            if (findSelectionStart(selection, start, offset)) {
                // Outside shuffle mode the reference lies offset after the selection's start. With
                // start 10 s, offset 2 s and a drop snapped to 15 s, the delta is 3 s; in shuffle
                // mode it would be 5 s. The lower bound of -start stops the selection's start at
                // zero: a drop snapped to 1 s gives max(-11, -10), which is -10.
                const double reference = shuffleMode ? start : start + offset;
                scale->pixelToTime(destination->x, t);
                TTime snapped(gSecondsDomain, t.convertInto(gSecondsDomain));
                snapTime(snapped, 0, nullptr, 0);
                // The reference point lands on the snapped drop time.
                timeDelta = std::max(snapped.convertInto(gSecondsDomain) - reference, -start);
            } else {
                // With no selection start to refer to, the delta is the plain distance between the
                // two pointer times. It is not snapped, and it is bounded so that the origin's
                // time cannot go below zero.
                TTime t0(gSecondsDomain, 0.0);
                scale->pixelToTime(origin->x, t0);
                scale->pixelToTime(destination->x, t);
                const double from = t0.convertInto(gSecondsDomain);
                timeDelta = std::max(t.convertInto(gSecondsDomain) - from, -from);
            }
        }
        // Origin and destination point at these attributes' objects, so they are removed only
        // after the last read. What remains of the action is passed to the commit below.
        action->removeAttribute("Origin");
        action->removeAttribute("Destination");
    }
    // This also catches an action without both points, since the deltas then keep their zeros. A
    // copy dropped exactly on its source makes nothing.
    if (timeDelta == 0.0 && rowDelta == 0)
        return -1;

    UController* controller = UController::getController();
    // Shift is read once here, so the whole edit follows one state of the key. Holding it turns
    // off the overlap removal below.
    const bool shift = controller && (controller->getModifiers() & kShiftKey);
    const bool objectSelection = selection->getKind() == GSelection::kKindList;
    MRoot* root = currentRoot();
    MEditTransaction transaction(root, nullptr, shuffleMode);
    std::vector<MEditContext*> newContexts; // one reference each
    // Maps each source group to the group made for its copies. It lives outside the row loop so
    // that members of one group on different tracks end up together in one new group.
    std::map<MEvent*, MVirtualGroupEvent*> groups;
    // Declared after newContexts and the transaction, so it is destroyed before them. The vector
    // is therefore still intact when its contexts are released, on every return path.
    struct Release {
        std::vector<MEditContext*>& contexts;
        ~Release()
        {
            for (MEditContext* context : contexts)
                context->release();
        }
    } releaseContexts{newContexts};

    // A track made for a row below the last one, inserted at the end; its context joins
    // newContexts.
    auto makeTrack = [&](MTrackEvent* like, MEditContext*& context) -> MTrackEvent* {
        MTrackEvent* track = nullptr;
        MEvent* insert = nullptr;
        // createLike may also give an enclosing event to insert in place of the track itself. When
        // it does, that event goes into the transaction and into the context, while the caller
        // still gets the track.
        if (!like->createLike(track, insert) || !track)
            return nullptr;
        context = makeTransferContext(insert ? insert : track, track);
        newContexts.push_back(context);
        transaction.insertTrack(insert ? insert : track, -1, true);
        return track;
    };

    // The row count is fixed before the loop. Each source row that needs a missing target makes
    // its own track, in row order: with 4 rows, moving rows 2 and 3 down by 2 aims at rows 4 and 5
    // and appends two tracks.
    const int32_t count = int32_t(views_.size());
    for (int32_t i = 0; i < count; ++i) {
        PTrackView* source = views_[size_t(i)];
        MTrackEvent* srcTrack = source->getTrackEvent();
        MEditContext* srcCtx = source->currentContext();
        PTrackView* target = getTrackView(i + rowDelta);
        MTrackEvent* dstTrack = target ? target->getTrackEvent() : nullptr;
        MEditContext* dstCtx = target ? target->currentContext() : nullptr;
        // Locked tracks and folder tracks give up nothing, even when their events are selected.
        // Past this test srcTrack and srcCtx are not null, while the target's pointers may still
        // be.
        if (!srcTrack || !srcCtx || srcTrack->isLocked() || srcTrack->isFolderTrack())
            continue;

        // The events are collected before any is touched, so the accessor is released before the
        // row is edited. A move leaves out events with a locked position; a copy leaves out those
        // that cannot be copied.
        std::vector<MEvent*> moving;
        if (MAccessor* accessor = source->newEventAccessor(MAccessor::kRead)) {
            while (MEvent* event = accessor->next())
                if (selection->contains(event) &&
                    (isMove ? !event->hasFlag(MEvent::kPositionLocked) : event->canCopy()))
                    moving.push_back(event);
            accessor->release();
        }
        PendingCopies copies;
        if (!isMove && !moving.empty()) {
            CmArray list(int32_t(moving.size()), 10);
            for (MEvent* event : moving)
                list.add(event);
            // The operations of the row's first event copy the whole batch. If they are missing or
            // fail, the row is left out and the other rows go on.
            MEventOperations* operations = source->getEventOperations(moving.front());
            if (!operations || !operations->copyEvents(root, list, copies.list, light ? 2 : 0))
                moving.clear();
            list.removeAll();
        }
        int32_t minPriority = 0;
        int32_t basePriority = 0;
        if (!isMove || dstTrack != srcTrack) {
            // The lowest source priority is the zero point for the copies, which keeps their order
            // among themselves. Priorities 3, 5 and 4 with a next free priority of 8 in the target
            // become 8, 10 and 9. For a target track still to be made there is no node yet, so the
            // base is 0.
            for (size_t k = 0; k < moving.size(); ++k)
                minPriority = k == 0 ? moving[k]->getPriority() : std::min(minPriority, moving[k]->getPriority());
            basePriority = dstCtx && dstCtx->getNode() ? dstCtx->getNode()->nextPriority() : 0;
        }

        bool rowDone = false;
        // In shuffle mode a row is first offered to the transaction as one block, placed by the
        // new start of its first event. rowDone stays false when the block is refused, and the
        // event-by-event path below takes over.
        if (isMove && transaction.isShuffle()) {
            if (dstTrack == srcTrack) {
                if (!moving.empty()) {
                    const double first = dstCtx->globalToLocal(dstCtx->eventStartToGlobal(moving.front()) + timeDelta);
                    rowDone = transaction.moveEventsInside(moving, *dstCtx, first, false, 0);
                }
                // Not collected (a locked or shuffle-exempt event): moved one by one below.
                rowDone = rowDone || moving.empty();
            } else {
                if (!dstTrack && !moving.empty()) {
                    MEditContext* made = nullptr;
                    if (makeTrack(srcTrack, made)) {
                        dstCtx = made;
                        // dstTrack is set along with dstCtx, so if the block move fails, the path
                        // below uses this track and does not make a second one.
                        dstTrack = static_cast<MTrackEvent*>(made->getEvent());
                    }
                }
                if (dstTrack && dstCtx) {
                    MEventOperations* operations = dstCtx->getEventOperations();
                    if (operations)
                        moving.erase(std::remove_if(moving.begin(), moving.end(),
                                                    [operations](MEvent* e) { return !operations->accepts(e); }),
                                     moving.end());
                    if (!moving.empty()) {
                        const double first =
                            dstCtx->globalToLocal(srcCtx->eventStartToGlobal(moving.front()) + timeDelta);
                        rowDone = transaction.moveEventsTo(moving, *srcCtx, *dstCtx, first, false);
                    }
                }
                rowDone = rowDone || moving.empty();
            }
        }
        if (!rowDone) {
            if (!dstTrack) {
                MEditContext* made = nullptr;
                if (!moving.empty() && makeTrack(srcTrack, made)) {
                    dstCtx = made;
                    dstTrack = static_cast<MTrackEvent*>(made->getEvent());
                } else {
                    moving.clear();
                }
            }
            MEventOperations* dstOperations = dstCtx ? dstCtx->getEventOperations() : nullptr;
            // Looked up in newContexts because the track may have been made either just above or
            // in the shuffle branch. A new track has no earlier events to overlap, so overlap
            // removal is skipped for it.
            const bool newTrack =
                std::find(newContexts.begin(), newContexts.end(), dstCtx) != newContexts.end();
            MRemoveOverlapsPostCommand* overlaps = nullptr;
            double lowest = kNoLowest;
            double highest = 0.0;
            for (MEvent* event : moving) {
                // Returns before either commit is reached, so one refused event stops the edit for
                // all rows.
                if (dstTrack != srcTrack && dstOperations && !dstOperations->accepts(event))
                    return -1;
                const MContext& startContext = dstTrack == srcTrack ? *dstCtx : *srcCtx;
                // The start goes from the source's local time to global time, is shifted there and
                // held at zero, and is then converted to the target's local time. The delta is in
                // seconds, so adding it to a local start would be wrong on a track that counts in
                // another domain.
                const double newStart =
                    dstCtx->globalToLocal(std::max(0.0, startContext.eventStartToGlobal(event) + timeDelta));
                MEvent* placed = event;
                if (isMove) {
                    if (dstTrack == srcTrack)
                        transaction.moveEvent(event, *dstCtx, newStart, false, 0);
                    else
                        transaction.moveEventTo(event, *srcCtx, *dstCtx, newStart, 0);
                } else {
                    MEvent* copy = copies.take();
                    if (!copy)
                        continue;
                    // The copy of an event with a locked position is unlocked, so it can be moved
                    // afterwards.
                    copy->setFlag(MEvent::kPositionLocked, false);
                    MVirtualGroupEvent* newGroup = nullptr;
                    if (event->hasFlag(MEvent::kGroupMember) && root) {
                        if (MVirtualGroupEvent* group = root->findVirtualGroup(event)) {
                            auto known = groups.find(group);
                            if (known == groups.end()) {
                                newGroup = root->createVirtualGroup(group->getName());
                                root->addVirtualGroup(newGroup);
                                groups[group] = newGroup;
                            } else {
                                newGroup = known->second;
                            }
                        }
                    }
                    // Start and priority are set while the copy is still outside the transaction,
                    // so it is inserted with its final position.
                    copy->setStart(newStart);
                    copy->setPriority(basePriority + event->getPriority() - minPriority);
                    transaction.insertEvent(copy, *dstCtx, false);
                    if (objectSelection)
                        copy->setSelected(true);
                    if (newGroup && newGroup->getNode())
                        transaction.insertEventQuiet(copy, newGroup->getNode());
                    placed = copy;
                }
                // One command per row collects the placed events: the first creates it, the later
                // ones are added. The pointer is reset for each row because the command is tied to
                // that row's target context.
                if (!shift && dstOperations && dstOperations->deletesOverlaps() && !newTrack) {
                    if (!overlaps) {
                        overlaps = new MRemoveOverlapsPostCommand(dstCtx, placed);
                        transaction.addPendingCommand(overlaps);
                    } else {
                        overlaps->addEvent(placed);
                    }
                }
                lowest = std::min(lowest, newStart);
                highest = std::max(highest, newStart);
            }
            // Clears the target's unselected events that start within the span of the dropped
            // ones, both ends included. Drops at 4 and 9 remove those starting from 4 to 9. One
            // event, or several with the same start, give no span and clear nothing. The matches
            // are gathered first, so the accessor is not walking the track while events are
            // removed.
            if (dstTrack && (dstTrack->getOptionWord() & MTrackEvent::kClearOnDrop) && lowest < highest && target) {
                std::vector<MEvent*> cleared;
                if (MAccessor* accessor = target->newEventAccessor(MAccessor::kRead)) {
                    while (MEvent* x = accessor->next())
                        if (!x->isSelected() && x->getStart() >= lowest && x->getStart() <= highest)
                            cleared.push_back(x);
                    accessor->release();
                }
                for (MEvent* x : cleared)
                    transaction.removeEvent(x, *dstCtx, false);
            }
        }
    }

    if (isMove) {
        transaction.commitWithAction(action, tr("Move Events"));
        return 1;
    }
    if (!transaction.isEmpty()) {
        // The order matters here: the sources are hidden and removed from the selection before the
        // commit brings in the copies, and the selection is updated from the root only after it.
        selection->setNotifying(false);
        hideSelection(selection);
        // The copies, already marked selected, are not in the rows yet: this empties the
        // selection of the sources only.
        selection->removeAll();
        // This call also switches the selection's notifications back on, so the commit already
        // runs with them on.
        markSelectionShown();
        transaction.commitWithAction(action, tr("Duplicate"));
        selection->update(root, 1);
        selection->setNotifying(true);
    }
    return 1;
}

} // namespace lumetra
