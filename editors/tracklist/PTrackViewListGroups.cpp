// Commands that change attributes of the selected objects rather than their place: virtual
// groups, edit locks, the stacking order of overlapping events and the colour index. Each
// is one undoable action.

#include "editors/tracklist/PTrackViewList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "editors/eventframework/PParamDialog.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MVGroupCommand.h"
#include "project/model/PTrackList.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// Track events with this option (the tempo and signature tracks) are never locked.
constexpr uint32_t kNoLockOption = 0x2;
// Events this close at both ends lie on top of each other.
constexpr double kStackTolerance = 0.01;

// The limit itself still counts as near: 2.000 and 2.008 match, 2.000 and 2.020 do not.
bool near(double a, double b) { return std::fabs(a - b) <= kStackTolerance; }

// The row's listed events in list order.
std::vector<MEvent*> listedEvents(PTrackView* view)
{
    // The events are copied out so that callers can walk them repeatedly and by index after the
    // accessor is released. A null view or a missing accessor gives an empty list.
    std::vector<MEvent*> out;
    MAccessor* accessor = view ? view->newEventAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return out;
    while (MEvent* event = accessor->next())
        out.push_back(event);
    accessor->release();
    return out;
}

bool isFolderTrack(const MEvent* event) { return event && event->isA("MFolderTrack"); }

} // namespace

bool PTrackViewList::askLockAttributes(int32_t& mask) { return PParamDialog::askLock(mask); }

// Creates one group from the selected events, or removes the groups that the selection points to.
// A query needs more than one selected object in both directions and returns before any command is
// performed.
int32_t PTrackViewList::groupObjects(GAction* action, bool query, bool group)
{
    MRoot* root = currentRoot();
    if (views_.empty() || !root)
        return -1;
    GSelection* selection = getSelection();
    if (query && (!selection || selection->getCount() <= 1))
        return -1;
    auto selected = [&](const MEvent* event) { return selection && selection->contains(event); };

    if (!group) {
        auto* macro = new MMacroCommand();
        const CmIDLinkedList& groups = root->getVirtualGroups();
        for (int32_t g = 0; g < groups.getCount(); ++g) {
            auto* virtualGroup = static_cast<MVirtualGroupEvent*>(groups.at(g));
            MVirtualGroup* node = virtualGroup ? virtualGroup->getGroup() : nullptr;
            // A group is recognised by its member at index 0 alone: it is removed when that event
            // is selected. Selecting only later members does not match it, and an empty group is
            // passed over.
            auto* first = node && node->getMembers().getCount() > 0 ? dynamic_cast<MEvent*>(node->getMembers().at(0))
                                                                     : nullptr;
            if (!first || !selected(first))
                continue;
            if (query) {
                macro->release();
                return 1;
            }
            macro->addCommand(new MVGroupRemoveCommand(root, first));
        }
        if (query) {
            macro->release();
            return -1;
        }
        macro->performWithAction(action, tr("Remove Group"), root);
        macro->release();
        return 1;
    }

    auto* create = new MVGroupCreateCommand(root);
    bool found = false;
    for (PTrackView* view : views_) {
        MTrackEvent* track = view->getTrackEvent();
        // Locked tracks contribute nothing, in the query as well as in the real run, so both see
        // the same events.
        if (!track || track->isLocked())
            continue;
        for (MEvent* event : listedEvents(view)) {
            if (!selected(event) || event->hasFlag(MEvent::kGroupMember | MEvent::kKindFlag))
                continue;
            found = true;
            if (query)
                break;
            create->addEvent(event);
        }
        // The break above leaves only the row's events; this one ends the walk over the rows.
        // During a query no event is added to the command.
        if (query && found)
            break;
    }
    if (query) {
        create->release();
        return found ? 1 : -1;
    }
    create->performWithAction(action, tr("Create Group"), root);
    create->release();
    return 1;
}

// Works in passes: gather the selected events per row, handle or examine each of them, and for
// locking ask the user once and then add the commands. Unlocking needs no question, so its
// commands are added in the second pass.
int32_t PTrackViewList::lockObjects(GAction* action, bool query, bool lock)
{
    GSelection* selection = getSelection();
    if (views_.empty() || !selection)
        return -1;
    MEditTransaction transaction(currentRoot());
    // The rows that take part and their selected events.
    std::vector<std::pair<MTrackEvent*, std::vector<MEvent*>>> rows;
    for (PTrackView* view : views_) {
        MTrackEvent* track = view->getTrackEvent();
        if (!track || (track->getOptionWord() & kNoLockOption))
            continue;
        std::vector<MEvent*> chosen;
        for (MEvent* event : listedEvents(view))
            if (selection->contains(event))
                chosen.push_back(event);
        if (!chosen.empty())
            rows.emplace_back(track, std::move(chosen));
    }
    int32_t mask = 0;
    bool found = false;
    for (auto& [track, events] : rows)
        for (MEvent* event : events) {
            if (!lock) {
                // Unlocking skips events without a lock flag, so a selection of unlocked events
                // answers a query with -1. For locking any gathered event is enough.
                if (!event->hasFlag(MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOtherLocked))
                    continue;
                if (query)
                    return 1;
                found = true;
                transaction.addCommand(new MEditLockCommand(event, track->getNode(), 0));
                continue;
            }
            if (query)
                return 1;
            found = true;
            // Collects the locks already present on any of the events as the dialog's starting
            // value: masks 0x1 and 0x4 would open it with 0x5.
            mask |= MEditLockCommand::getLockMask(event);
        }
    if (query && !found)
        return -1;
    if (lock && found) {
        // Cancelling returns before any lock command has been added and without a commit.
        if (!askLockAttributes(mask))
            return -1;
        // The mask from the dialog replaces the locks of every gathered event, so events that
        // differed before end up alike.
        for (auto& [track, events] : rows)
            for (MEvent* event : events)
                transaction.addCommand(new MEditLockCommand(event, track->getNode(), int16_t(mask)));
    }
    // The mask stays 0 when unlocking, which selects the second name. Confirming the lock dialog
    // with a mask of 0 also removes the locks and gets that name.
    transaction.commitWithAction(action, mask != 0 ? tr("Lock Events") : tr("Unlock Events"));
    return 1;
}

// Changes the priorities of the selected events row by row, skipping locked tracks. Moving to the
// back also picks the events that were directly beneath the moved ones and selects them
// afterwards.
int32_t PTrackViewList::changeObjectOrder(GAction* action, bool query, bool front)
{
    GSelection* selection = getSelection();
    if (views_.empty() || !selection)
        return -1;
    if (query)
        return selection->getKind() == GSelection::kKindList && !selection->isEmpty() ? 1 : -1;
    MRoot* root = currentRoot();
    auto* macro = new MMacroCommand();
    std::vector<MEvent*> showing;
    for (PTrackView* view : views_) {
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        if (!track || !context || track->isLocked())
            continue;
        const std::vector<MEvent*> listed = listedEvents(view);
        int32_t lowest = std::numeric_limits<int32_t>::max();
        std::vector<MEvent*> candidates;
        for (MEvent* event : listed) {
            // The lowest priority is taken over all events of the row, selected or not, since
            // events sent to the back must go below every one of them.
            lowest = std::min(lowest, event->getPriority());
            if (selection->contains(event) && !event->hasFlag(MEvent::kOtherLocked))
                candidates.push_back(event);
        }
        // Of candidates stacked on one another only the last moves.
        std::vector<MEvent*> moved;
        // Only neighbours in list order form a stack, and each is compared with the first of its
        // run, so small differences do not add up. With equal ends and starts of 0, 0.008 and
        // 0.016, the third begins a new run. For A and B at 0 to 4 and C at 2 to 6, B and C move.
        for (size_t i = 0; i < candidates.size();) {
            const double start = context->eventStartToGlobal(candidates[i]);
            const double end = context->eventEndToGlobal(candidates[i]);
            size_t j = i + 1;
            while (j < candidates.size() && near(context->eventStartToGlobal(candidates[j]), start) &&
                   near(context->eventEndToGlobal(candidates[j]), end))
                ++j;
            moved.push_back(candidates[j - 1]);
            i = j;
        }
        if (moved.empty())
            continue;
        int32_t highest = std::numeric_limits<int32_t>::min();
        for (MEvent* event : moved)
            highest = std::max(highest, event->getPriority());
        if (front) {
            for (MEvent* event : moved)
                macro->addCommand(new MPriorityCommand(event, track->getNode(), track->nextPriority()));
            continue;
        }
        // Neither a moved event nor one already chosen for another moved event can be picked, so
        // no event of the row is selected twice.
        const std::set<MEvent*> movedSet(moved.begin(), moved.end());
        std::set<MEvent*> found;
        for (MEvent* event : moved) {
            const int32_t p = event->getPriority();
            const double start = context->eventStartToGlobal(event);
            const double end = context->eventEndToGlobal(event);
            const auto at = std::find(listed.begin(), listed.end(), event) - listed.begin();
            MEvent* best = nullptr;
            // Forwards, then backwards, until an event that at most touches this one.
            for (const int32_t step : {1, -1})
                for (auto i = at + step; i >= 0 && i < int64_t(listed.size()); i += step) {
                    MEvent* other = listed[size_t(i)];
                    // Such events are stepped over without ending the walk; only an event that
                    // does not overlap ends it, and only in that direction.
                    if (movedSet.count(other) || found.count(other))
                        continue;
                    const double os = context->eventStartToGlobal(other);
                    const double oe = context->eventEndToGlobal(other);
                    if (oe <= start || os >= end || near(start, oe) || near(end, os))
                        break;
                    // Picks the highest priority that is not above the moved event's own, which is
                    // the event right beneath it: for a priority of 7 among 3, 5 and 9 it is 5. On
                    // a tie the one met first stays.
                    if (other->getPriority() <= p && (!best || other->getPriority() > best->getPriority()))
                        best = other;
                }
            if (best) {
                found.insert(best);
                showing.push_back(best);
            }
            // Puts the moved events below the row's lowest priority and keeps their distances.
            // With a lowest of 2 and moved priorities 5 and 8, the 8 becomes 1 and the 5 becomes
            // -2, so the former 8 still lies above.
            macro->addCommand(new MPriorityCommand(event, track->getNode(), lowest - 1 - (highest - p)));
        }
    }
    // The commands take effect only here, so every priority read in the loops above is the one
    // from before the action.
    macro->performWithAction(action, front ? tr("To Front") : tr("Move to Back"), root);
    macro->release();
    if (!front) {
        // The events that now lie on top become the selection.
        const bool notifying = selection->isNotifying();
        // Observers are kept quiet while the selection is emptied and refilled, so they do not
        // react to the states in between. The earlier setting is put back at the end, as
        // notification may already have been off.
        selection->setNotifying(false);
        // Hiding needs the old objects and therefore comes before removeAll; showing comes after
        // the new ones are added. If nothing lay beneath the moved events, the selection ends up
        // empty.
        hideSelection(selection);
        selection->removeAll();
        for (MEvent* event : showing)
            selection->add(event);
        if (UController* controller = UController::getController())
            controller->processUpdates();
        showSelection(selection);
        selection->setNotifying(notifying);
    }
    return 1;
}

// Colours the selected events or, only when the selection is empty, the tracks selected in the
// track list. Without an action the index is 0.
void PTrackViewList::colorizeSelection(GAction* action)
{
    const int32_t index = action ? action->getIntAttribute("ColorIndex") : 0;
    MEditTransaction transaction(currentRoot());
    GSelection* selection = getSelection();
    if (selection && !selection->isEmpty()) {
        CmIterator* it = selection->newIterator();
        while (CmObject* object = it->next()) {
            if (!object->isA("MEvent"))
                continue;
            auto* event = static_cast<MEvent*>(object);
            MEditContext* context = findContext(event);
            // The command needs the node of the event's context, so events without one are left
            // out. Events whose context is a folder track are skipped too, and folder tracks are
            // likewise skipped in the branch below.
            if (context && context->getEvent() && !isFolderTrack(context->getEvent()))
                transaction.addCommand(new MColorCommand(event, index, context->getNode()));
        }
        delete it;
    } else if (PTrackList* list = getTrackList(); list && list->getFirstSelected()) {
        // The first selected entry only shows that there is a selection; all entries are then
        // walked, because several tracks may be selected. Entries without a track are passed over.
        for (int32_t i = 0; i < list->getEntryCount(); ++i) {
            PTrackListEntry* entry = list->getEntry(i);
            MTrackEvent* track = entry ? entry->getTrackEvent() : nullptr;
            if (entry && entry->isSelected() && track && !isFolderTrack(track))
                transaction.addCommand(new MColorCommand(track, index, nullptr));
        }
    }
    transaction.commitWithAction(action, tr("Colorize Events"));
}

} // namespace lumetra
