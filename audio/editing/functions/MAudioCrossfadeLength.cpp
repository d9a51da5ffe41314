// "Apply Crossfade Length": the overlap of each selected crossfade pair resized to the
// length the crossfade editor sends, and where such an overlap has to lie.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/commands/MMoveCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

// In seconds: 0.05 ms, about two frames at 44.1 kHz. Lengths closer than this count as equal.
constexpr double kNear = 5e-05;
// The shortest overlap a request can ask for; 50 frames are about 1.13 ms at 44.1 kHz.
constexpr double kMinimumFrames = 50.0;

bool near(double a, double b) { return std::fabs(a - b) < kNear; }

bool listed(const MAudioTargetList& targets, const CmObject* object)
{
    for (int32_t i = 0; i < targets.getCount(); ++i)
        if (targets.getObject(i) == object)
            return true;
    return false;
}

} // namespace

// Works in global seconds. The length goes in as the wish and comes out shorter when the limits
// leave less room. Both borders are filled in even when nothing has to move, so the caller can
// compare them with the current ones. False means that no overlap fits.
bool placeCrossfade(MAudioEvent* first, MAudioEvent* second, const MContext& context, double& length,
                    double& firstEnd, double& secondStart)
{
    secondStart = context.eventStartToGlobal(second);
    firstEnd = context.eventEndToGlobal(first);
    const double overlap = firstEnd - secondStart;
    if (near(overlap, length))
        return true;
    double half = length * 0.5;
    const double centre = (secondStart + firstEnd) * 0.5;
    // Shrinking pulls both borders inwards about the centre and so needs no size limits: an
    // overlap from 9.0 to 10.0 cut to 0.4 becomes 9.3 to 9.7.
    if (overlap > length) {
        secondStart = centre - half;
        firstEnd = centre + half;
        return true;
    }
    double firstEarliestStart, firstLatestStart, firstEarliestEnd, firstLatestEnd;
    double secondEarliestStart, secondLatestStart, secondEarliestEnd, secondLatestEnd;
    // The start moves with the content in place, as sizing an event's start does.
    if (!first->getSizeLimits(context, 1, firstEarliestStart, firstLatestStart, firstEarliestEnd, firstLatestEnd) ||
        !second->getSizeLimits(context, 1, secondEarliestStart, secondLatestStart, secondEarliestEnd,
                               secondLatestEnd))
        return true;
    // Besides the size limits, the overlap may not run past the second event's end or begin before
    // the first one's start, or one event would reach beyond its partner.
    const double latestEnd = std::min(firstLatestEnd, context.eventEndToGlobal(second));
    const double earliestStart = std::max(secondEarliestStart, context.eventStartToGlobal(first));
    const double room = latestEnd - earliestStart;
    if (room < 0.0)
        return false;
    // With room from 8 to 12, a wish of 5 is cut to 4. If the overlap already fills the room, the
    // borders stay as read.
    if (room < length) {
        length = room;
        half = room * 0.5;
        if (near(room, overlap))
            return true;
    }
    // Growth about the centre is preferred. When one side is too short for half the length, the
    // overlap is set against a limit instead.
    if (latestEnd - centre >= half && centre - earliestStart >= half) {
        secondStart = centre - half;
        firstEnd = centre + half;
    } else if (latestEnd - firstEnd >= secondStart - earliestStart) {
        // The start has less room than the end, so it goes to its limit and the end takes the
        // rest. With limits 8 and 12, an overlap from 9 to 9.5 and a length of 3, it becomes 8 to
        // 11.
        secondStart = earliestStart;
        firstEnd = std::min(earliestStart + length, latestEnd);
    } else {
        firstEnd = latestEnd;
        secondStart = std::max(latestEnd - length, earliestStart);
    }
    return true;
}

// Picks the events whose crossfade with the next one is resized. In a chain A, B, C with A and B
// selected, A is chosen and B skipped because C is not selected; with B alone selected, B is
// chosen. The previous partner is looked up among those already taken, so it has to come earlier
// in the targets.
void chooseCrossfades(const MAudioTargetList& targets, MAudioTargetList& chosen)
{
    std::vector<const MAudioEvent*> taken;
    for (int32_t i = 0; i < targets.getCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        if (!event || !event->hasCrossFade())
            continue;
        // In a chain the middle event's own crossfade counts only with its partner selected.
        const MAudioEvent* owner = event->getPreviousPartner();
        if (owner && std::find(taken.begin(), taken.end(), owner) != taken.end() &&
            !listed(targets, event->getCrossFadeNext()))
            continue;
        taken.push_back(event);
        chosen.add(event, targets.getContext(i));
    }
}

bool applyCrossfadeLength(MEditContextHolder& editor, GAction& action, bool checkOnly, MMacroCommand* macro)
{
    GViewer* view = editor.getView();
    if (!view || !view->getSelection())
        return false;
    auto* event = dynamic_cast<MAudioEvent*>(action.getAttribute("Event"));
    if (!event)
        return false;
    if (checkOnly)
        return true;
    auto* given = dynamic_cast<TTime*>(action.getAttribute("Length"));
    MRoot* root = editor.currentRoot();
    if (!given || !root)
        return false;
    const double rate = root->getSampleRate() > 0.0f ? double(root->getSampleRate()) : 44100.0;
    double length = TTime(gSecondsDomain, *given).getValue();
    const double minimum = kMinimumFrames / rate;
    if (length < minimum)
        length = minimum;

    MAudioTargetList targets;
    MAudioEventOperations::collectAudioEventTargets(editor, targets, false, MAudioEventOperations::kSkipParts);
    MAudioTargetList chosen;
    // An event inside the selection stands for all selected crossfades; one outside it is handled
    // alone.
    if (listed(targets, event))
        chooseCrossfades(targets, chosen);
    else if (MEditContext* context = editor.findContext(event))
        chosen.add(event, context);

    MEditTransaction transaction(root, macro);
    double applied = length;
    // New starts that earlier commands of this action give events (global seconds).
    std::vector<std::pair<const MAudioEvent*, double>> pendingStarts;
    for (int32_t i = 0; i < chosen.getCount(); ++i) {
        auto* first = dynamic_cast<MAudioEvent*>(chosen.getObject(i));
        MContext* context = chosen.getContext(i);
        MAudioEvent* second = first ? first->getCrossFadeNext() : nullptr;
        if (!second || !context)
            break;
        double working = length, firstEnd = 0.0, secondStart = 0.0;
        if (!placeCrossfade(first, second, *context, working, firstEnd, secondStart))
            continue;
        // An exact comparison is enough: a border left in place holds the very value read from the
        // same context.
        if (firstEnd != context->eventEndToGlobal(first)) {
            const auto pending = std::find_if(pendingStarts.begin(), pendingStarts.end(),
                                              [first](const auto& entry) { return entry.first == first; });
            // In a chain the middle event may get a new start from the pair before. Its end is
            // then sized against that start and not against the one the context still reports.
            const double* assumedStart = pending != pendingStarts.end() ? &pending->second : nullptr;
            transaction.addCommand(new MSizeEndCommand(first, *context, context->globalToLocal(firstEnd), assumedStart));
        }
        if (secondStart != context->eventStartToGlobal(second)) {
            pendingStarts.emplace_back(second, secondStart);
            transaction.addCommand(new MSizeStartCommand(second, *context, context->globalToLocal(secondStart)));
        }
        applied = std::min(applied, working);
    }
    // The sender gets back the shortest length among the placed pairs, or its own wish raised to
    // the minimum if none was shortened.
    given->setTime(TTime(gSecondsDomain, applied));
    // With a macro passed in, the result is false even when commands were added, since this
    // function commits nothing then.
    if (macro || transaction.isEmpty())
        return false;
    return transaction.commitWithAction(&action, action.getDescription().text());
}

bool applyCrossfadeLengthCommand(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    return applyCrossfadeLength(editor, action, checkOnly, nullptr);
}

} // namespace lumetra
