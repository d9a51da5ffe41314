/*
 * Makes crossfades between selected audio events, or opens the editor on one that exists.
 * crossfade() gathers the targets into groups of one context, and classifyCrossfadePairs() sorts
 * each group into overlapping, adjacent and already crossfaded pairs and counts the events that
 * fit nowhere. Adjacent pairs are stretched into an overlap first; overlapping ones get a
 * crossfade command or, when one event lies inside the other, go through crossfadeInside(). The
 * commands gather in one transaction committed at the end, and the editor opens only when that
 * transaction stays empty.
 */
#include "audio/editing/openers/MAudioCrossfade.h"

#include "audio/editing/MFadeCommands.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/editors/PCrossFadeEditor.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace lumetra {

namespace {

constexpr double kMinimumFrames = 50.0;

double projectRate(const MContext& context)
{
    MRoot* root = context.getRoot();
    return root && root->getSampleRate() > 0.0f ? double(root->getSampleRate()) : 44100.0;
}

// Positions in seconds carry rounding far below a frame: an overlap of exactly
// the minimum counts.
constexpr double kRounding = 1e-9;

double minimumOverlap(const MContext& context) { return kMinimumFrames / projectRate(context) - kRounding; }

// The earliest start (the content staying in place) and the latest end an event
// can take; an event without limits can neither grow back nor on.
void limitsOf(MAudioEvent* event, const MContext& context, double& earliestStart, double& latestEnd)
{
    double latestStart = 0.0, earliestEnd = 0.0;
    // The substitutes make adjacent() refuse the pair: no real end lies beyond 1e33, and an end of
    // -1 lies before every start from zero on.
    if (!event->getSizeLimits(context, 1, earliestStart, latestStart, earliestEnd, latestEnd)) {
        earliestStart = 1e33;
        latestEnd = -1.0;
    }
}

// Whether the pair may be stretched into an overlap: the first can end after
// the second can start, and the gap between them is under the adjacency.
bool adjacent(MAudioEvent* first, MAudioEvent* second, const MContext& context)
{
    // If the first event ends at 4.0 and can grow to 6.0, and the second starts at 5.0 and can
    // start at 3.0, their material can meet and the gap is 1.0. An overlap below the minimum gives
    // a negative gap and passes too, so it can be lengthened.
    double firstEarliestStart, firstLatestEnd, secondEarliestStart, secondLatestEnd;
    limitsOf(first, context, firstEarliestStart, firstLatestEnd);
    limitsOf(second, context, secondEarliestStart, secondLatestEnd);
    return firstLatestEnd > secondEarliestStart &&
           context.eventStartToGlobal(second) - context.eventEndToGlobal(first) < kCrossfadeAdjacency;
}

bool contains(const std::vector<MAudioEvent*>& events, const MAudioEvent* event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

bool inAnyPair(const CrossfadePairs& lists, const MAudioEvent* event)
{
    for (const auto* list : {&lists.overlap, &lists.adjacent, &lists.existing})
        for (const CrossfadePair& pair : *list)
            if (pair.first == event || pair.second == event)
                return true;
    return false;
}

// The audio events of the context's node, in the node's (start) order.
std::vector<MAudioEvent*> trackEvents(const MContext& context)
{
    // Without a node the list is empty. Events of other kinds are left out, so an index into the
    // result is not an index into the node.
    std::vector<MAudioEvent*> events;
    MDataNode* node = context.getNode();
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* audio = dynamic_cast<MAudioEvent*>(node->getEvent(i)))
            events.push_back(audio);
    return events;
}

// A single selected event pairs with its neighbours on the track, selected or
// not.
void classifyAlone(MContext* context, MAudioEvent* e, CrossfadePairs& lists)
{
    // An event that already has a crossfade yields only its existing pairs, at most one on each
    // side; no new crossfade is sought for its free end.
    if (e->getPreviousPartner() || e->hasCrossFade()) {
        if (MAudioEvent* previous = e->getPreviousPartner())
            lists.existing.push_back({context, previous, e});
        if (MAudioEvent* next = e->getCrossFadeNext())
            lists.existing.push_back({context, e, next});
        return;
    }
    const double minimum = minimumOverlap(*context);
    const std::vector<MAudioEvent*> events = trackEvents(*context);
    const auto at = std::find(events.begin(), events.end(), e);
    // An event that is not on the node enters no pair, so classifyCrossfadePairs() counts it as a
    // failure.
    if (at == events.end())
        return;
    const size_t index = size_t(at - events.begin());
    const double end = context->eventEndToGlobal(e);
    bool found = false;
    // Runs from the nearest earlier event down to 0 without stopping early: the order is by start,
    // and a long event far back may still reach over this one.
    for (size_t i = index; i-- > 0;)
        if (context->eventsOverlap(events[i], e, minimum)) {
            lists.overlap.push_back({context, events[i], e});
            found = true;
            break;
        }
    for (size_t i = index + 1; i < events.size(); ++i) {
        if (context->eventsOverlap(e, events[i], minimum)) {
            lists.overlap.push_back({context, e, events[i]});
            found = true;
            break;
        }
        // Later events start later still, so none of them can overlap once one starts behind the
        // end.
        if (context->eventStartToGlobal(events[i]) > end)
            break;
    }
    // An overlap on either side settles the matter; adjacency is tried only when there is none on
    // both.
    if (found)
        return;
    for (size_t i = index; i-- > 0;)
        if (adjacent(events[i], e, *context)) {
            lists.adjacent.push_back({context, events[i], e});
            break;
        }
    for (size_t i = index + 1; i < events.size(); ++i) {
        // Tested before the stop below, because a neighbour across a gap does start behind the
        // end. With an end at 4.0 and the next events at 4.5 and 5.0, only the one at 4.5 is
        // tried.
        if (adjacent(e, events[i], *context)) {
            lists.adjacent.push_back({context, e, events[i]});
            break;
        }
        if (context->eventStartToGlobal(events[i]) > end)
            break;
    }
}

// Several selected events pair among themselves, each with the nearest earlier
// one.
void classifyAmong(MContext* context, const std::vector<MAudioEvent*>& group, size_t index, CrossfadePairs& lists)
{
    MAudioEvent* e = group[index];
    // An existing crossfade is recorded from its second event, so a pair inside the group is
    // entered once and not from both ends.
    if (MAudioEvent* previous = e->getPreviousPartner()) {
        lists.existing.push_back({context, previous, e});
        return;
    }
    const double minimum = minimumOverlap(*context);
    // Say A overlaps both B and C, while B and C do not touch. B pairs with A; C then reaches A,
    // finds it taken as a first event and gets no pair, which later counts as a failure.
    for (size_t i = index; i-- > 0;) {
        MAudioEvent* g = group[i];
        if (!context->eventsOverlap(g, e, minimum))
            continue;
        // An event crossfades at most once at each end.
        for (const CrossfadePair& pair : lists.overlap)
            if (pair.first == g || pair.second == e)
                return;
        lists.overlap.push_back({context, g, e});
        return;
    }
    // Only the direct predecessor in the group can be adjacent, and only when no earlier event
    // overlaps.
    if (index > 0 && adjacent(group[index - 1], e, *context))
        lists.adjacent.push_back({context, group[index - 1], e});
}

void openCrossfadeEditor(MEditContextHolder& editor, const CrossfadePair& pair)
{
    UDesktop* desktop = UDesktop::getDesktop();
    // One editor window serves all crossfades: an open one is pointed at the new pair, unless it
    // shows that left event already, and brought to the front.
    if (auto* open = desktop ? dynamic_cast<PCrossFadeEditor*>(desktop->findWindowForModel("PCrossFadeEditor", nullptr))
                             : nullptr) {
        if (open->getLeftEvent() != pair.first)
            open->setCrossFade(pair.first, pair.context);
        open->bringToFront();
        return;
    }
    GViewer* view = editor.getView();
    auto* timeView = dynamic_cast<PTimeView*>(view);
    // The editor follows the time scale of the view it was opened from, and gets none when that is
    // no PTimeView.
    auto* made = new PCrossFadeEditor(pair.first, pair.context, timeView ? timeView->getTimeScale() : nullptr);
    if (UWindow* parent = view ? view->getWindow() : nullptr)
        parent->attachWindow(made);
    made->show();
}

// The inner event b over a: a split around b's middle, b raised above the
// pieces and crossfaded in and out. False (nothing added) when the split fails.
bool crossfadeInside(MEditTransaction& transaction, MContext& context, MAudioEvent* a, MAudioEvent* b)
{
    const double bStart = context.eventStartToGlobal(b), bEnd = context.eventEndToGlobal(b);
    const double half = (bEnd - bStart) * 0.5;
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    // A failed split may still have made one piece, which is released here because no command has
    // taken it over yet.
    if (!a->split(context, bStart + half, left, right) || !left || !right) {
        if (left)
            left->release();
        if (right)
            right->release();
        return false;
    }
    auto* front = static_cast<MAudioEvent*>(left);
    auto* back = static_cast<MAudioEvent*>(right);
    double fade = MCrossFade::getDefaultLength();
    // Both fades must fit into b. For b from 4.0 to 6.0 a fade of 0.5 ends the front piece at 4.5
    // and starts the back one at 5.5; a fade of 1.5 is too long and becomes 1.0, so the pieces
    // meet at 5.0.
    if (2.0 * fade > bEnd - bStart)
        fade = half;
    context.setEventEndFromGlobal(front, bStart + fade);
    context.moveEventStartKeepEnd(back, bEnd - fade);
    MDataNode* node = context.getNode();
    // The order of the commands matters: both pieces take a's place in the node and b is raised
    // above them before the crossfades that join the three are made.
    auto* replace = new MReplaceCommand(node, a, front);
    replace->addNewEvent(back);
    transaction.addCommand(replace);
    transaction.addCommand(new MPriorityCommand(b, node, node->nextPriority()));
    transaction.addCommand(new MCrossFadeCommand(front, b, node, nullptr, nullptr));
    transaction.addCommand(new MCrossFadeCommand(b, back, node, nullptr, nullptr));
    return true;
}

} // namespace

void classifyCrossfadePairs(MContext* context, const std::vector<MAudioEvent*>& group, CrossfadePairs& lists)
{
    if (!context || group.empty())
        return;
    if (group.size() == 1)
        classifyAlone(context, group.front(), lists);
    else
        for (size_t i = 0; i < group.size(); ++i)
            classifyAmong(context, group, i, lists);
    // Runs after the whole group is sorted, since an event may enter a pair only through a later
    // one.
    for (MAudioEvent* event : group)
        if (!inAnyPair(lists, event))
            ++lists.failures;
    if (lists.existing.size() > 1 && group.size() > 1 && !contains(group, lists.existing.front().first))
        lists.existing.erase(lists.existing.begin());
}

bool crossfade(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, false, MAudioEventOperations::kSkipParts))
        return false;
    CrossfadePairs lists;
    std::vector<MAudioEvent*> group;
    MContext* groupContext = nullptr;
    // Targets of one context must follow one another to be classified together. The loop goes one
    // step past the end so that the last group is closed as well: contexts A, A, B are classified
    // at i = 2 and i = 3.
    for (int32_t i = 0; i <= targets.getCount(); ++i) {
        MContext* context = i < targets.getCount() ? targets.getContext(i) : nullptr;
        if (i == targets.getCount() || context != groupContext) {
            if (!group.empty()) {
                classifyCrossfadePairs(groupContext, group, lists);
                // A single usable pair enables the command. The real run can still refuse later,
                // because failures are not looked at here.
                if (checkOnly && !lists.isEmpty())
                    return true;
            }
            group.clear();
            groupContext = context;
        }
        if (i < targets.getCount())
            if (auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i)))
                group.push_back(event);
    }
    if (lists.isEmpty())
        return false;
    if (checkOnly)
        return true;

    // One event that fits no pair stops the whole crossfade. The message appears only when there
    // is neither an overlapping nor an adjacent pair.
    if (lists.failures > 0) {
        if (lists.overlap.empty() && lists.adjacent.empty())
            showNoteAlert(tr("You selected events that can not be crossfaded!\n\nThere is no "
                             "overlapping audio material."));
        return false;
    }

    // lists is not empty at this point, so one of the three has a last pair. Its context provides
    // the root for the one transaction that takes all commands.
    const CrossfadePair& last = !lists.overlap.empty()    ? lists.overlap.back()
                                : !lists.adjacent.empty() ? lists.adjacent.back()
                                                          : lists.existing.back();
    MEditTransaction transaction(last.context->getRoot());
    int32_t failures = 0;
    // New starts that earlier pairs give their second events (global seconds): a
    // middle event's new length is measured from there.
    std::vector<std::pair<const MAudioEvent*, double>> pendingStarts;
    for (const CrossfadePair& pair : lists.adjacent) {
        MContext& context = *pair.context;
        double length = MCrossFade::getDefaultLength();
        // A default length of zero leaves nothing to stretch the events by.
        if (length == 0.0) {
            ++failures;
            continue;
        }
        double firstEnd = 0.0, secondStart = 0.0;
        if (!placeCrossfade(pair.first, pair.second, context, length, firstEnd, secondStart))
            continue;
        // Checked after the placement, so it is the length left over by the events' limits that
        // has to reach the minimum.
        if (length < minimumOverlap(context)) {
            ++failures;
            continue;
        }
        if (firstEnd != context.eventEndToGlobal(pair.first)) {
            // Say B runs from 4.0 to 8.0 and the pair before moved its start to 3.5. When its end
            // now goes to 8.5, the length is 5.0 measured from the pending start and not 4.5. This
            // works because the pair with B as second event comes earlier in the list.
            const auto pending = std::find_if(pendingStarts.begin(), pendingStarts.end(),
                                              [&](const auto& entry) { return entry.first == pair.first; });
            const double* assumedStart = pending != pendingStarts.end() ? &pending->second : nullptr;
            transaction.addCommand(
                new MSizeEndCommand(pair.first, context, context.globalToLocal(firstEnd), assumedStart));
        }
        // An event that already starts in the right place needs no size command.
        if (secondStart != context.eventStartToGlobal(pair.second)) {
            pendingStarts.emplace_back(pair.second, secondStart);
            transaction.addCommand(new MSizeStartCommand(pair.second, context, context.globalToLocal(secondStart)));
        }
        transaction.addCommand(new MCrossFadeCommand(pair.first, pair.second, context.getNode(), nullptr, nullptr));
    }
    for (const CrossfadePair& pair : lists.overlap) {
        MContext& context = *pair.context;
        MAudioEvent* a = pair.first;
        MAudioEvent* b = pair.second;
        // With a from 0 to 10, a b from 4 to 12 is an ordinary overlap that one command handles; a
        // b from 4 to 6 lies inside and goes on below.
        if (context.eventStartToGlobal(b) <= context.eventStartToGlobal(a) ||
            context.eventEndToGlobal(a) <= context.eventEndToGlobal(b)) {
            transaction.addCommand(new MCrossFadeCommand(a, b, context.getNode(), nullptr, nullptr));
            continue;
        }
        // b lies inside a: it may only play over a when it lies above it.
        const bool aAbove = a->getVertical() != b->getVertical() ? a->getVertical() > b->getVertical()
                                                                 : a->getPriority() > b->getPriority();
        // With a on top, b would not be heard, so the pair is counted as a failure and left as it
        // is. Equal vertical position and priority do not count as above.
        if (aAbove) {
            ++failures;
            continue;
        }
        crossfadeInside(transaction, context, a, b);
    }

    if (!transaction.isEmpty()) {
        // Some pairs fell out, so the user decides whether the rest is still wanted; declining
        // drops all gathered commands.
        if (failures > 0 && showCautionAlert(tr("The parameters you specified do\nnot apply to all "
                                                "the selected events!\n\n"
                                                "Do you want to continue?"),
                                             tr("Continue"), tr("No")) != 1)
            return false;
        return transaction.commitWithAction(&action, tr("Crossfade"));
    }
    // There was nothing new to make, so the first existing crossfade of the selection is opened
    // for editing. That counts as success although no event changed.
    if (lists.existing.empty())
        return false;
    openCrossfadeEditor(editor, lists.existing.front());
    return true;
}

} // namespace lumetra
