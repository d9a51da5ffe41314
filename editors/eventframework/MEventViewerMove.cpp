// The event viewer's moves and copies of the selected events: the drop of its own drag
// (a move, a copy, a distinct move), "Move to Cursor", "Duplicate" and "Repeat", and the
// range copy and paste they share with the range edits.

#include "editors/eventframework/MEventViewer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editors/eventframework/MDistinctMoveCommand.h"
#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "ui/controls/UCommonDialog.h"

namespace lumetra {

namespace {

UTranslatedString moveEventsText{"Move Events"};
UTranslatedString duplicateText{"Duplicate"};
UTranslatedString moveToCursorText{"Move to Cursor"};
UTranslatedString repeatText{"Repeat"};
UTranslatedString repeatTitleText{"Repeat Events"};
UTranslatedString countText{"Count"};

// How many copies Repeat lays down at least and at most.
constexpr int32_t kMinRepeats = 1;
constexpr int32_t kMaxRepeats = 100;

// Two starts this close are one start.
constexpr double kSameStart = 1e-5;

// Null both when the action has no attribute of that name and when it holds something other than a
// point there, so one test at the caller covers the two cases.
const UPoint* pointAttribute(GAction* action, const char* name)
{
    return dynamic_cast<UPoint*>(action->getAttribute(name));
}

bool isEventList(GSelection* selection) { return selection && selection->getKind() == GSelection::kKindList; }


} // namespace

// Time in seconds at a pixel column. A column that maps to no time gives 0.0, which a caller
// cannot tell from the real time zero.
double MEventViewer::pixelSeconds(int32_t x)
{
    TTime time(gSecondsDomain, 0.0);
    if (!pixelToTime(x, time))
        return 0.0;
    return time.convertInto(gSecondsDomain);
}

// Ends a drag of the viewer's own events. It answers -1 to a query and to a shuffle that is
// refused, 0 when nothing was to be done, 1 when the transaction was committed and 2 when only
// distinct-move commands ran. One time shift and one lane shift are worked out for the whole drag,
// then each candidate is turned into a step of the transaction or of a distinct command.
int32_t MEventViewer::moveOrCopyEvents(GAction* action, bool query)
{
    if (query)
        return -1;
    const UPoint* origin = action ? pointAttribute(action, "Origin") : nullptr;
    const UPoint* destination = action ? pointAttribute(action, "Destination") : nullptr;
    GSelection* selection = peekSelection();
    if (!origin || !destination || !selection)
        return 0;
    // An action with a name other than "Move" is taken as a copy.
    const bool move = std::strcmp(action->getName().text(), "Move") == 0;
    MEditCandidateList found;
    if (!collectEditCandidates(found, *selection))
        return 0;
    MEditCandidateList copies;
    if (!move) {
        // The copies are made before the selection is touched, so a failure here leaves it as it
        // was. From then on only the copies are worked on and the originals stay where they are.
        if (!copyCandidates(action->getIntAttribute("LightCopy") != 0 ? 2 : 0, found, copies))
            return 0;
        // The selection will hold the copies.
        selection->setNotifying(false);
        // Paired with showSelection at the end of the method. The returns in between are on the
        // move path only; a new one for copies would have to show the selection again first.
        hideSelection(selection);
        selection->removeAll();
        selection->setNotifying(true);
    }
    MEditCandidateList& candidates = move ? found : copies;

    PTimeEditController* controller = getTimeEditController();
    auto* snapper = controller ? dynamic_cast<PTimeSnapper*>(controller->getSnapper()) : nullptr;
    MEditTransaction transaction(currentRoot(), nullptr, snapper && snapper->isShuffle());
    const bool distinct = move && hasOption(kDistinctMoves);

    // The first candidate's snap point lands on the snapped drop time; every event moves by
    // the same local amount.
    double delta = 0.0;
    // One locked event among those moved holds the whole group in time, so that the events keep
    // their distances; the lanes can still change. Copies are exempt, as the loop does not run for
    // them.
    bool positionLocked = false;
    for (int32_t i = 0; move && i < candidates.getCount(); ++i)
        if (auto* event = dynamic_cast<MEvent*>(candidates.getObject(i)))
            positionLocked = positionLocked || event->hasFlag(MEvent::kPositionLocked);
    auto* first = dynamic_cast<MEvent*>(candidates.getObject(0));
    MContext* firstContext = candidates.getContext(0);
    // A drag straight up or down skips this block. Delta then stays exactly 0.0, and snapping
    // cannot shift the events in time.
    if (!positionLocked && destination->x != origin->x && first && firstContext) {
        const double d = pixelSeconds(destination->x) - pixelSeconds(origin->x);
        const double s = firstContext->durationToGlobal(first, first->getSnapPoint());
        // p is where the first event's snap point would land without snapping. With a start at 4.0
        // s, a snap point 0.5 s into the event and a drag of 1.2 s, p is 5.7. If that snaps to
        // 6.0, the event starts at 5.5, and delta is 1.5 where local time runs in seconds too. A p
        // at or below zero puts the snap point on zero, without snapping.
        const double p = firstContext->eventStartToGlobal(first) + s + d;
        double landing = 0.0;
        if (p > 0.0) {
            TTime snapped(gSecondsDomain, p);
            landing = snapTime(snapped, destination->y, nullptr, 0) ? snapped.convertInto(gSecondsDomain) : p;
        }
        delta = firstContext->globalToLocalAt(first, landing - s) - first->getStart();
    }

    int32_t keyDelta = 0;
    if (!hasOption(kNoLanes) && destination->y != origin->y) {
        // A single event counts from its own lane, so it goes to the lane under the pointer
        // wherever it was grabbed. Several count from the lane where the drag began: grabbed over
        // 5 and dropped on 8, each moves by 3. If a lane cannot be found, keyDelta stays 0.
        int32_t reference = 0, target = 0;
        bool known = false;
        if (candidates.getCount() == 1 && first)
            reference = first->getVertical(), known = true;
        else
            known = yToKey(origin->y, reference);
        if (known && yToKey(destination->y, target))
            keyDelta = target - reference;
    }

    if (move && transaction.isShuffle()) {
        if (distinct)
            return -1;
        const double dropped = pixelSeconds(destination->x);
        // The events go to the transaction one context at a time, because the drop time has to be
        // in that context's local time. If one context refuses, the method leaves before the
        // commit.
        for (int32_t c = 0; c < countContexts(); ++c) {
            MEditContext* context = contextAt(c);
            std::vector<MEvent*> events;
            for (int32_t i = 0; i < candidates.getCount(); ++i)
                if (candidates.getContext(i) == context)
                    if (auto* event = dynamic_cast<MEvent*>(candidates.getObject(i)))
                        events.push_back(event);
            if (!events.empty() &&
                !transaction.moveEventsInside(events, *context, context->globalToLocal(dropped), true, keyDelta))
                return -1;
        }
        transaction.commitWithAction(action, moveEventsText.getText());
        return 1;
    }

    // Distinct mode: one command per data node, so that no swap puts an event into the
    // node of another part.
    std::vector<std::pair<MDataNode*, MDistinctMoveCommand*>> commands;
    // Finds the command of the context's node or makes it on first use. The commands are plain
    // pointers held by the list above until the end of the method, where each is released or
    // handed to the macro, so a return in between would lose them.
    const auto commandFor = [&](MContext* context) {
        MDataNode* node = context->getNode();
        for (auto& [each, command] : commands)
            if (each == node)
                return command;
        commands.emplace_back(node, new MDistinctMoveCommand(node));
        return commands.back().second;
    };
    std::vector<MEvent*> takenOut;
    const int32_t maxKey = getMaxKey();
    for (int32_t i = 0; i < candidates.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(candidates.getObject(i));
        auto* context = dynamic_cast<MEditContext*>(candidates.getContext(i));
        if (!event || !context)
            continue;
        const double start = delta != 0.0 ? event->getStart() + delta : event->getStart();
        int32_t key = -1;
        if (!hasOption(kNoLanes)) {
            // The limits apply to each event by itself: with a highest key of 12, events at 10 and
            // 11 moved up by 2 both end at 12. A negative maxKey means no upper limit. Without
            // lanes key stays -1, and the transaction's moves and the copies then keep their
            // vertical value.
            key = std::max(0, event->getVertical() + keyDelta);
            if (maxKey >= 0)
                key = std::min(key, maxKey);
        }
        // An unselected event already at the target start gives way to the one that arrives. The
        // option is tested here instead of "distinct" so that copies are covered as well. The
        // takenOut list keeps an event from being removed twice when two candidates aim at the
        // same start.
        if (hasOption(kDistinctMoves) && start != event->getStart()) {
            MEvent* there = nullptr;
            if (findEventAt(start, there, context) && !there->isSelected() && there != event &&
                std::find(takenOut.begin(), takenOut.end(), there) == takenOut.end()) {
                takenOut.push_back(there);
                if (distinct)
                    commandFor(context)->addRemovedEvent(there);
                else
                    transaction.removeEvent(there, *context, false);
            }
        }
        if (move) {
            if (start == event->getStart() && keyDelta == 0)
                continue;
            // The branch for locked events always has a valid key. A locked event has forced delta
            // to 0.0, so the test above let it through only because keyDelta is not 0, and that
            // needs lanes.
            if (distinct)
                commandFor(context)->addMove(event, start, key);
            else if (event->hasFlag(MEvent::kPositionLocked))
                // A locked event keeps its time and changes only its lane.
                transaction.addCommand(new MVerticalCommand(event, context->getNode(), key));
            else
                transaction.moveEvent(event, *context, start, false, key >= 0 ? key : event->getVertical());
            continue;
        }
        // The copy is not in the model yet, so its fields are set directly and the insertion below
        // is the only step to undo. A copy of a locked event starts out unlocked, which lets it
        // take a new time.
        event->setFlag(MEvent::kPositionLocked, false);
        event->setStart(start);
        if (key >= 0)
            event->setVertical(key);
        selectEvent(event, true);
        // The transaction takes over the copy's reference.
        candidates.removeAt(i--);
        transaction.insertEvent(event, *context, true);
    }

    // Copies that found no place are given back.
    for (int32_t i = 0; !move && i < candidates.getCount(); ++i)
        if (CmObject* left = candidates.getObject(i))
            left->release();
    int32_t answer = 0;
    if (!transaction.isEmpty()) {
        answer = 1;
        transaction.commitWithAction(action, move ? moveEventsText.getText() : duplicateText.getText());
    }
    if (!commands.empty()) {
        auto* macro = new MMacroCommand();
        for (auto& [node, command] : commands) {
            // A distinct command that gathered neither moves nor removals is dropped, so that it
            // leaves no empty step in the macro.
            if (command->getRecords().empty() && command->getRemovedEvents().empty())
                command->release();
            else
                macro->addCommand(command);
        }
        // Distinct moves put nothing into the transaction, so answer is still 0 when there are
        // commands to perform.
        if (answer == 0 && macro->getCommandCount() > 0) {
            answer = 2;
            macro->performWithAction(action, moveEventsText.getText(), currentRoot());
        }
        macro->release();
    }
    if (!move)
        showSelection(selection);
    return answer;
}

// Adds copies of the objects in "from" to "to", each with the context of its original. The objects
// are grouped by context first, because callEventOperation works on the events of one context at a
// time. Entries without a context or an object are left out. A context whose operation fails adds
// nothing, but the answer is still true as long as "to" holds something.
bool MEventViewer::copyCandidates(int32_t mode, const MEditCandidateList& from, MEditCandidateList& to)
{
    std::vector<std::pair<MContext*, CmLinkedList*>> groups;
    for (int32_t i = 0; i < from.getCount(); ++i) {
        MContext* context = from.getContext(i);
        CmObject* object = from.getObject(i);
        if (!context || !object)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == context; });
        if (group == groups.end()) {
            groups.emplace_back(context, new CmLinkedList());
            group = groups.end() - 1;
        }
        group->second->add(object);
    }
    for (auto& [context, events] : groups) {
        CmLinkedList made;
        made.setOwnershipMode(CmContainer::kModeOwned);
        if (context->callEventOperation(*events, made, mode)) {
            // The list owns the copies during the call, so what a failed operation leaves in it
            // goes with the list. After a success it has to let go before the copies are taken out
            // one by one.
            made.setOwnershipMode(CmContainer::kModeNone);
            // Each copy keeps the one reference it was made with, for whoever takes it.
            while (CmObject* copy = made.removeFirst()) {
                if (!to.add(copy, context)) {
                    copy->release();
                    continue;
                }
                // A list that retains its objects has just taken a reference of its own, so the
                // maker's is given up. Either way one reference is left for each copy.
                if (to.getMode() & MEditCandidateList::kRetainObjects)
                    copy->release();
            }
        }
        delete events;
    }
    return to.getCount() > 0;
}

// Looks for the first event that starts at "time", in the local time of the context, and leaves
// "found" null if there is none. The search stops at the first later start, so it depends on the
// accessor giving the events in order of start.
bool MEventViewer::findEventAt(double time, MEvent*& found, MEditContext* only)
{
    found = nullptr;
    for (int32_t c = 0; c < countContexts(); ++c) {
        MEditContext* context = contextAt(c);
        if (only && context != only)
            continue;
        MAccessor* accessor = newEventAccessor(MAccessor::kRead, context);
        if (!accessor)
            continue;
        accessor->first();
        bool ended = false;
        while (MEvent* event = accessor->next()) {
            // Nearness is tested before "later", so that a start a hair past the time still
            // counts: for 4.0, an event at 4.000004 is found and does not end the search.
            if (isNearlyEqual(event->getStart(), time, kSameStart)) {
                found = event;
                break;
            }
            if (event->getStart() > time) {
                ended = true;
                break;
            }
        }
        accessor->release();
        if (found)
            return true;
        // Without a context the first later start ends the whole search.
        if (ended && !only)
            return false;
    }
    return false;
}

// Moves the selected events so that the snap point of the earliest one lands on the transport
// position, while the others keep their distance to it. A query walks the same events and answers
// 1 at the first that would move. Locked events and events inside a locked part are passed over.
int32_t MEventViewer::moveToCursor(GAction* action, bool query)
{
    GSelection* selection = peekSelection();
    if (hasOption(kDistinctMoves) || !selection || selection->isEmpty())
        return -1;
    PTimeEditController* controller = getTimeEditController();
    if (!controller)
        return -1;
    const double cursor = controller->getTransportPosition().convertInto(gSecondsDomain);
    MEditTransaction transaction(currentRoot(), nullptr, false);

    struct Qualified {
        MEvent* event;
        MEditContext* context;
        double start, target;
    };
    std::vector<Qualified> pairs;
    pairs.reserve(10);
    int32_t anchor = -1;
    for (int32_t c = 0; c < countContexts(); ++c) {
        MEditContext* context = contextAt(c);
        if (!context || (context->getEvent() && context->getEvent()->isLocked()))
            continue;
        MAccessor* accessor = newEventAccessor(MAccessor::kRead, context);
        if (!accessor)
            continue;
        accessor->first();
        while (MEvent* event = accessor->next()) {
            if (event->hasFlag(MEvent::kPositionLocked) || !event->isSelected())
                continue;
            const double snap = context->durationToGlobal(event, event->getSnapPoint());
            // An event whose snap point is already on the cursor is left out altogether: it does
            // not move and cannot be the anchor.
            if (context->eventPositionToGlobal(event, event->getSnapPoint()) == cursor)
                continue;
            if (query) {
                accessor->release();
                return 1;
            }
            const double start = context->eventStartToGlobal(event);
            // The target is the start that puts the snap point on the cursor, but not before zero:
            // a cursor at 10.0 s and a snap point 0.5 s in give 9.5. The anchor is kept as an
            // index because the vector may move its elements as it grows.
            pairs.push_back({event, context, start, std::max(0.0, cursor - snap)});
            if (anchor < 0 || start < pairs[size_t(anchor)].start)
                anchor = int32_t(pairs.size()) - 1;
        }
        accessor->release();
    }
    if (query)
        return -1;
    MRemoveOverlapsPostCommand* overlaps = nullptr;
    MEditContext* runContext = nullptr;
    for (const Qualified& pair : pairs) {
        const Qualified& lead = pairs[size_t(anchor)];
        // With the lead going from 4.0 to 9.5, an event at 7.0 goes to 12.5. The body runs only if
        // there are pairs, and then the anchor is set.
        const double global = lead.target + (&pair == &lead ? 0.0 : pair.start - lead.start);
        transaction.moveEvent(pair.event, *pair.context, pair.context->globalToLocalAt(pair.event, global), false,
                              pair.event->getVertical());
        MEventOperations* operations = pair.context->getEventOperations();
        if (!operations || !operations->deletesOverlaps()) {
            overlaps = nullptr;
            continue;
        }
        // The pairs were gathered context by context, so the events of one context follow each
        // other and share a single overlap command.
        if (overlaps && runContext == pair.context) {
            overlaps->addEvent(pair.event);
        } else {
            overlaps = new MRemoveOverlapsPostCommand(pair.context, pair.event);
            runContext = pair.context;
            transaction.addPendingCommand(overlaps);
        }
    }
    transaction.commitWithAction(action, moveToCursorText.getText());
    return 1;
}

// Repeat with a count of one, without the dialog. A query asks whether some event can be copied.
int32_t MEventViewer::duplicateEvents(GAction* action, bool query)
{
    if (hasOption(kDistinctMoves))
        return 0;
    GSelection* selection = peekSelection();
    if (hasOption(kNoRangeEdits) && asRangeSelection(selection))
        return -1;
    if (query)
        return anyEvent(true, &MEvent::canCopy) ? 1 : 0;
    if (!selection || selection->isEmpty())
        return 0;
    return repeatSelection(action, 1);
}

int32_t MEventViewer::repeatEvents(GAction* action, bool query)
{
    if (hasOption(kDistinctMoves))
        return 0;
    GSelection* selection = peekSelection();
    if (hasOption(kNoRangeEdits) && asRangeSelection(selection))
        return -1;
    if (query)
        return anyEvent(true, &MEvent::canCopy) ? 1 : 0;
    if (!selection || selection->isEmpty())
        return 0;
    int32_t count = 0;
    if (!UCommonDialog::askNumber(repeatTitleText.getText(), countText.getText(), 1, kMinRepeats, kMaxRepeats,
                                  count))
        return -1;
    // Keeps the count within the limits whatever the dialog hands back.
    count = std::clamp(count, kMinRepeats, kMaxRepeats);
    return repeatSelection(action, count);
}

// Lays "count" copies of the selection one after the other behind it and performs them, with the
// move of a selected range, as one action. The paste only gathers commands in the macro, so
// nothing is inserted before performWithAction.
int32_t MEventViewer::repeatSelection(GAction* action, int32_t count)
{
    // Taken first, because the copy is made from the selection, which is emptied further down.
    auto* copy = dynamic_cast<MTransferMatrix*>(copyRangeEvents(0));
    if (!copy)
        return -1;
    GSelection* selection = peekSelection();
    PRangeSelection* range = asRangeSelection(selection);
    // The range before the copies, for the undo of its move.
    auto* before = range ? static_cast<PRangeSelection*>(range->clone()) : nullptr;
    selection->setNotifying(false);
    hideSelection(selection);
    if (range)
        range->setFlag(PRangeSelection::kShown, true);
    else
        selection->removeAll();
    setViewerFlag(kSelectionShown, true);

    auto* macro = new MMacroCommand();
    MEditContext* context = currentContext();
    const bool musical = context && context->getDomain().isMusical();
    const double length = copy->getLength();
    // The first copy starts where the block ends. An origin of 2 s, a length of 4 s and three
    // copies give starts at 6, 10 and 14; position then ends at 18, and a selected range becomes 6
    // to 18.
    double position = copy->getOrigin() + length;
    const double firstPosition = position;
    // In bars and beats every copy is the block's length in ticks later, whatever the tempo.
    const double step = musical ? context->secondsToPPQ(position + length) - context->secondsToPPQ(position) : length;
    for (int32_t i = 0; i < count; ++i) {
        pasteRangeEvents(position, copy, macro, -1, MEditContextHolder::kPasteNoFrontOrder, 0);
        position = musical ? context->ppqToSeconds(context->secondsToPPQ(position) + step) : position + length;
    }
    int32_t answer = 0;
    if (macro->getCommandCount() > 0) {
        if (range && before) {
            auto* after = static_cast<PRangeSelection*>(range->clone());
            after->setRange(TTime(gSecondsDomain, firstPosition), TTime(gSecondsDomain, position));
            MEvent* shown = context ? context->getEvent() : nullptr;
            macro->addCommand(new PRangeSelectionMoveCommand(shown, before, after));
            // The command now holds this clone, so the release below must not touch it. That
            // release is for the case where nothing was pasted.
            before = nullptr;
        }
        macro->performWithAction(action, repeatText.getText(), currentRoot());
        answer = 1;
    }
    if (before)
        before->release();
    macro->release();
    copy->release();
    // The pasted copies come selected by their flags: the selection counts them anew.
    selection->update(this, 1);
    selection->setNotifying(true);
    showSelection(selection);
    return answer;
}

// Gives the matrix of the selected events, or null for an empty selection. The callers here that
// keep it to themselves release it when done.
CmObject* MEventViewer::copyRangeEvents(int32_t mode)
{
    GSelection* selection = peekSelection();
    if (!selection || selection->isEmpty())
        return nullptr;
    // A range lists what it covers only while it collects its objects.
    if (PRangeSelection* range = asRangeSelection(selection))
        range->setCollectObjects(true);
    // A range move leaves the position-locked events where they are: only the others go.
    return copyToMatrix(*selection, mode == 1);
}

// Adds the commands for pasting the matrix at "position", in seconds, to the macro without
// performing them. True means that at least one command was added, so a paste that succeeds but
// has nothing to insert counts as false. The matrix stays with the caller, which can paste it
// again, as Repeat does.
bool MEventViewer::pasteRangeEvents(double position, CmObject* copy, MMacroCommand* macro, int32_t lane,
                                    uint32_t flags, int32_t)
{
    auto* matrix = dynamic_cast<MTransferMatrix*>(copy);
    if (!matrix || !macro)
        return false;
    if (isEventList(peekSelection()))
        flags |= MEditContextHolder::kPasteSelect;
    if (hasOption(kValuesGrowDown))
        flags |= MEditContextHolder::kPasteKeepRows;
    const int32_t before = macro->getCommandCount();
    return pasteMatrix(position, matrix, macro, lane, flags, nullptr, nullptr) && macro->getCommandCount() > before;
}

} // namespace lumetra
