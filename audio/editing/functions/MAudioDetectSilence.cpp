/*
 * Finds the sounding regions of the selected audio events and turns them into edits of one
 * transaction. The command function runs a detector per event, with a dialog for the first, and
 * each detector reports to one shared receiver. The receiver queues commands that add regions to
 * the clip, cut the event, or both. The transaction is committed once at the end, so a cancelled
 * dialog leaves nothing to undo.
 */
#include "audio/editing/functions/MAudioDetectSilence.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MVGroupCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace lumetra {

namespace {

bool readable(PAudioClip* clip)
{
    return clip && clip->getAudio() && clip->getFileStatus() == PMediaDescriptor::kStatusPresent &&
           !clip->hasMediaFlag(PAudioClip::kAccessorOpen);
}

double seconds(PAudioClip* clip, double frames) { return clip->getTimeDomain().convertValue(frames, gSecondsDomain); }

// Truncates to whole frames and clamps to the range of int32_t, so a negative time gives frame 0.
int32_t framesOf(PAudioClip* clip, double secs)
{
    const double frames = gSecondsDomain.convertValue(secs, clip->getTimeDomain());
    return int32_t(std::clamp(std::trunc(frames), 0.0, double(INT32_MAX)));
}

// The event's stretch of its clip, in frames, inside what the clip holds.
void stretchOf(MAudioEvent* event, const MContext& context, int32_t& start, int32_t& length)
{
    PAudioClip* clip = event->getClip();
    const auto total = int32_t(std::clamp<int64_t>(clip->getLength(), 0, INT32_MAX));
    // The start is limited first, so the remaining length cannot be negative. In a clip of 100000
    // frames, an offset of 90000 and a length of 20000 give a length of 10000; an offset past the
    // end gives 0, which the caller skips.
    start = std::min(framesOf(clip, context.eventOffsetToGlobal(event)), total);
    length = std::min(framesOf(clip, context.eventLengthToGlobal(event)), total - start);
}

} // namespace

bool MDetectSilenceReceiver::handleMessage(FMessage* message)
{
    if (!message || !message->isID(uint32_t(kActionPerform)))
        return CmObject::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    auto* event = action ? dynamic_cast<MAudioEvent*>(action->getAttribute("AudioEvent")) : nullptr;
    auto* regions = action ? dynamic_cast<CmLinkedList*>(action->getAttribute("ListRegions")) : nullptr;
    const auto found = std::find_if(targets_.begin(), targets_.end(), [event](const Target& t) { return t.event == event; });
    if (!event || !regions || found == targets_.end() || !event->getClip())
        return false;
    // Later results keep the first name, since all events share one undo step.
    if (description_.empty())
        description_ = tr(action->getName().text());
    if (action->getIntAttribute("AddAsRegions"))
        addRegions(event, *regions);
    if (action->getIntAttribute("AddAsEvents"))
        stripSilence(*found, *regions);
    return true;
}

void MDetectSilenceReceiver::addRegions(MAudioEvent* event, const CmLinkedList& regions)
{
    PAudioClip* clip = event->getClip();
    // Looks both at the regions queued by this command and at the clip's own markers, so the
    // answer does not depend on whether a queued insert has reached the clip yet. Start and length
    // must match exactly.
    auto known = [&](double start, double length) {
        for (const Added& added : added_)
            if (added.clip == clip && added.start == start && added.length == length)
                return true;
        for (int32_t i = 0; i < clip->getEventCount(); ++i)
            if (auto* region = dynamic_cast<MRegionMarker*>(clip->getEvent(i)))
                if (region->getStart() == start && region->getLength() == length)
                    return true;
        return false;
    };
    for (int32_t k = 0; k < regions.getCount(); ++k) {
        auto* region = dynamic_cast<MRegionMarker*>(regions.at(k));
        // Two events over one clip find the same regions: the clip gets them once.
        if (!region || region->getLength() <= 0.0 || known(region->getStart(), region->getLength()))
            continue;
        added_.push_back({clip, region->getStart(), region->getLength()});
        // A copy goes into the clip; the marker in the action's list stays there.
        transaction_.addCommand(new MInsertCommand(new MRegionMarker(*region), clip));
    }
}

// Cuts the event at the region borders and keeps the pieces inside regions. With the clip's
// content starting at 10 s, the event from 12 to 20 and a region from 1 to 5 s of the clip, the
// region lies at 11 to 15: one cut at 15, the piece from 12 to 15 kept, the one from 15 to 20
// dropped.
void MDetectSilenceReceiver::stripSilence(const Target& target, const CmLinkedList& regions)
{
    MAudioEvent* event = target.event;
    const MContext& context = *target.context;
    PAudioClip* clip = event->getClip();
    if (event->hasFlag(MEvent::kOtherLocked))
        return;
    const double contentStart = context.eventContentStartToGlobal(event);
    const double start = context.eventStartToGlobal(event);
    const double end = context.eventEndToGlobal(event);
    // The regions as global times, and the cuts at their sides inside the event.
    std::vector<std::pair<double, double>> spans;
    // The loop below splits what remains to the right each time, so the cuts must ascend. The set
    // sorts them and merges equal borders of regions that touch, which would otherwise ask for an
    // empty piece.
    std::set<double> cuts;
    for (int32_t k = 0; k < regions.getCount(); ++k) {
        auto* region = dynamic_cast<MRegionMarker*>(regions.at(k));
        if (!region)
            continue;
        const double a = contentStart + seconds(clip, region->getStart());
        const double b = contentStart + seconds(clip, region->getStart() + region->getLength());
        if (b <= start || a >= end)
            continue;
        spans.emplace_back(std::max(a, start), std::min(b, end));
        for (double t : {a, b})
            if (start < t && t < end)
                cuts.insert(t);
    }
    if (spans.empty() || cuts.empty())
        return; // silence nowhere inside the event (or no region in it): it stays whole
    auto inRegion = [&spans](double a, double b) {
        // Each region border inside the event is a cut, so a piece lies wholly inside or outside a
        // region. Testing its middle avoids comparing times right at a border.
        const double middle = 0.5 * (a + b);
        return std::any_of(spans.begin(), spans.end(),
                           [middle](const auto& span) { return span.first <= middle && middle < span.second; });
    };

    // The pieces between the cuts; those over silence are dropped.
    std::vector<MEvent*> kept;
    MEvent* piece = event;
    double from = start;
    bool failed = false;
    for (double t : cuts) {
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        const bool split = piece->split(context, t, left, right);
        // Pieces made by an earlier split are released here once divided; the original event is
        // not, as this function holds no reference of its own to it.
        if (piece != event)
            piece->release();
        piece = nullptr;
        if (!split || !left || !right) {
            if (left)
                left->release();
            if (right)
                right->release();
            failed = true;
            break;
        }
        if (inRegion(from, t))
            kept.push_back(left);
        else
            left->release();
        piece = right;
        from = t;
    }
    // There was at least one cut, so what is left is a piece made here and not the original event.
    if (!failed && piece) {
        if (inRegion(from, end))
            kept.push_back(piece);
        else
            piece->release();
    }
    if (failed) {
        // A split refused (inside a crossfade): the event stays whole.
        for (MEvent* made : kept)
            made->release();
        return;
    }
    auto* replace = new MReplaceCommand(context.getNode(), event, nullptr);
    for (MEvent* made : kept) {
        // The pieces take over the selection state, so the selection looks the same after the cut.
        made->setSelected(event->isSelected());
        // The pieces are no members of the event's virtual group.
        made->setFlag(MEvent::kGroupMember, false);
        replace->addNewEvent(made);
    }
    transaction_.addCommand(replace);
    leaveGroup(event);
}

void MDetectSilenceReceiver::leaveGroup(MEvent* event)
{
    MRoot* root = transaction_.getRoot();
    MVirtualGroupEvent* group =
        root && event->hasFlag(MEvent::kGroupMember) ? root->findVirtualGroup(event) : nullptr;
    if (!group || !group->getGroup())
        return;
    // The member count is read when a group is first met and counted down here for later events.
    // In a group of three with all three cut, the first leaves 2, the second dissolves the group
    // and sets 0, and the third returns early.
    auto [left, fresh] = groupsLeft_.try_emplace(group, group->getGroup()->getEventCount());
    if (left->second < 2)
        return; // dissolved by an earlier event of this command
    transaction_.removeEventQuiet(event, group->getGroup());
    // A group left with one member goes.
    if (left->second == 2) {
        transaction_.addCommand(new MVGroupRemoveCommand(root, event));
        left->second = 0;
    } else {
        --left->second;
    }
}

bool detectSilence(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    MAudioTargetList targets(MEditCandidateList::kRetainContexts);
    // Passes false even for a check: finding a target is not enough, because its clip must also be
    // readable.
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, false,
                                                        MAudioEventOperations::kEventSelectionOnly))
        return false;
    const std::vector<MAudioTargetList::Target> all = targets.audioTargets();
    std::vector<MAudioTargetList::Target> usable;
    for (const MAudioTargetList::Target& target : all)
        if (readable(target.event->getClip()))
            usable.push_back(target);
    if (usable.empty())
        return false;
    if (checkOnly)
        return true;

    // The receiver keeps a reference to the transaction and plain pointers to the events and
    // contexts, so the target list and the transaction are declared before it and outlive this
    // function's hold on it.
    MEditTransaction transaction(editor.currentRoot());
    FReleasedPtr<MDetectSilenceReceiver> receiver(new MDetectSilenceReceiver(transaction));
    for (const MAudioTargetList::Target& target : usable)
        receiver->addTarget(target.event, target.context);

    bool first = true;
    for (const MAudioTargetList::Target& target : usable) {
        int32_t start = 0, length = 0;
        stretchOf(target.event, *target.context, start, length);
        // An event without frames is passed over before the flag is cleared, so the dialog opens
        // for the first event that has any.
        if (length < 1)
            continue;
        FReleasedPtr<PEvtdetection> work(
            dynamic_cast<PEvtdetection*>(FClassRegistry::getRegistry().createObject("PEvtdetection")));
        if (!work)
            return false;
        work->setSource(target.event->getClip());
        work->setStart(start);
        work->setLength(length);
        work->setAudioEvent(target.event);
        // Has to be set before the dialog or the processing runs, since the result is sent to it
        // from there.
        work->setActionReceiver(receiver.get());
        if (first) {
            // The dialog's process button sends the result; Cancel leaves everything as it was.
            first = false;
            if (!work->runDialog(0))
                return false;
            continue;
        }
        // The other events with the dialog's settings; one without a region stays as it is.
        if (work->detect() && work->getRegions().getCount() > 0)
            work->canProcess();
    }
    // Nothing was queued, for instance because the regions were already known or the events were
    // locked, so no empty undo step is made.
    if (transaction.isEmpty())
        return false;
    const std::string description = receiver->getDescription();
    return transaction.commitWithAction(&action, description.c_str());
}

} // namespace lumetra
