// The Audio menu's "Events to Part" and "Dissolve Part": the selected audio events of a track
// gathered into a new audio part (copies laid out on lanes, or one event per marked region of a
// single event's clip), and audio parts replaced on their tracks by copies of what they show.
// Virtual groups follow: a part joins the group its events leave, and a group that loses its last
// member goes.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MVGroupCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Events that only touch (within this many seconds) share a lane.
constexpr double kTouchTolerance = 0.01;
// The mark of the regions of a clip meant to become events of a part.
constexpr uint16_t kPartRegionFlag = 0x4;

// Copies of the events through the context's operations (the audio events' own when the context has
// none), each with one reference for the caller; false when a copy fails.
bool copyThrough(const MContext& context, const std::vector<MEvent*>& events, std::vector<MEvent*>& copies)
{
    CmLinkedList source;
    for (MEvent* event : events)
        source.add(event);
    CmLinkedList made;
    made.setOwnershipMode(CmContainer::kModeOwned);
    const bool copied = context.getEventOperations()
                            ? context.callEventOperation(source, made, 0)
                            : MAudioEventOperations::get().afterCopy(context.getRoot(), source, made, 0);
    if (!copied)
        return false;
    made.setOwnershipMode(CmContainer::kModeNone);
    while (auto* copy = static_cast<MEvent*>(made.removeFirst()))
        copies.push_back(copy);
    return true;
}

double seconds(PAudioClip* clip, double frames) { return clip->getTimeDomain().convertValue(frames, gSecondsDomain); }

std::vector<MRegionMarker*> partRegions(PAudioClip* clip)
{
    std::vector<MRegionMarker*> regions;
    for (int32_t i = 0; clip && i < clip->getEventCount(); ++i)
        if (auto* region = dynamic_cast<MRegionMarker*>(clip->getEvent(i)); region && region->hasFlag(kPartRegionFlag))
            regions.push_back(region);
    return regions;
}

// One event per marked region of the copy's clip, each on its own lane from the part's start; false
// when the clip has none.
bool placeRegions(MAudioEvent* copy, const MContext& inPart, double partStart, MDataNode* node)
{
    PAudioClip* clip = copy->getClip();
    int32_t lane = 0;
    for (MRegionMarker* region : partRegions(clip)) {
        auto* event = new MAudioEvent(clip);
        inPart.setEventStartFromGlobal(event, partStart);
        inPart.setEventOffsetFromGlobal(event, seconds(clip, region->getStart()));
        inPart.setEventLengthFromGlobal(event, seconds(clip, region->getLength()));
        event->setVertical(lane++);
        event->setDescription(region->getName());
        if (!node->addEvent(event))
            event->release();
    }
    return lane > 0;
}

// The lane below every earlier copy it overlaps that does not lie in front of it; copies that only
// touch share a lane.
int32_t laneFor(MEvent* copy, double start, double end, const std::vector<MEvent*>& placed, const MContext& inPart)
{
    int32_t lane = 0;
    for (auto earlier = placed.rbegin(); earlier != placed.rend(); ++earlier) {
        const double s = inPart.eventStartToGlobal(*earlier);
        const double e = inPart.eventEndToGlobal(*earlier);
        if (end >= s && start <= e && (*earlier)->getPriority() <= copy->getPriority() &&
            !isNearlyEqual(start, e, kTouchTolerance) && !isNearlyEqual(end, s, kTouchTolerance))
            lane = std::max(lane, (*earlier)->getVertical() + 1);
    }
    return lane;
}

MVirtualGroup* groupNodeOf(MRoot* root, const MEvent* event)
{
    MVirtualGroupEvent* group = root ? root->findVirtualGroup(event) : nullptr;
    return group ? dynamic_cast<MVirtualGroup*>(group->getNode()) : nullptr;
}

} // namespace

bool eventsToPart(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    GViewer* view = editor.getView();
    GSelection* selection = view && view->isA("PTrackView") ? view->getSelection() : nullptr;
    if (!selection || (checkOnly && selection->getCount() == 0))
        return false;
    MEditContext* track = editor.currentContext();
    MDataNode* trackNode = track ? track->getNode() : nullptr;
    if (!trackNode || (track->getEvent() && track->getEvent()->isLocked()))
        return false;
    MRoot* root = track->getRoot();

    std::vector<MEvent*> selected;
    MVirtualGroup* group = nullptr;
    int32_t grouped = 0;
    MEvent* lastGrouped = nullptr;
    double partStart = std::numeric_limits<double>::max();
    double partEnd = 0.0;
    for (int32_t i = 0; i < trackNode->getEventCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(trackNode->getEvent(i));
        if (!event || event->hasFlag(MEvent::kOtherLocked) || !selection->contains(event))
            continue;
        if (checkOnly)
            return true;
        if (event->hasFlag(MEvent::kGroupMember)) {
            MVirtualGroup* its = groupNodeOf(root, event);
            if (group && its && its != group)
                return false; // two groups: nothing is changed
            if (!group)
                group = its;
            ++grouped;
            lastGrouped = event;
        }
        selected.push_back(event);
        partStart = std::min(partStart, track->eventStartToGlobal(event));
        partEnd = std::max(partEnd, track->eventEndToGlobal(event));
    }
    if (checkOnly)
        return false;

    MEditTransaction transaction(root);
    if (!selected.empty()) {
        const bool regionMode =
            selected.size() == 1 && !partRegions(static_cast<MAudioEvent*>(selected.front())->getClip()).empty();
        std::vector<MEvent*> copies;
        if (!copyThrough(*track, selected, copies))
            return false;

        std::string name = track->getEvent() ? track->getEvent()->getName() : "";
        for (MEvent* copy : copies)
            if (const char* description = static_cast<MAudioEvent*>(copy)->getDescription()) {
                name = description;
                break;
            }
        auto* part = new MAudioPartEvent(name.c_str(), track->getDomain());
        part->setSelected(true);
        track->setEventStartFromGlobal(part, partStart);
        track->setEventEndFromGlobal(part, partEnd);
        MContext inPart(*track, part);
        MDataNode* partNode = part->getNode();

        bool anyLocked = false;
        std::vector<MEvent*> placed;
        for (MEvent* copy : copies) {
            anyLocked = anyLocked || copy->hasFlag(MEvent::kPositionLocked);
            copy->setVertical(0);
            if (regionMode && placeRegions(static_cast<MAudioEvent*>(copy), inPart, partStart, partNode)) {
                copy->release();
                continue;
            }
            const double s = track->eventStartToGlobal(copy);
            const double e = track->eventEndToGlobal(copy);
            copy->setVertical(laneFor(copy, s, e, placed, inPart));
            inPart.setEventStartFromGlobal(copy, s);
            if (partNode->addEvent(copy))
                placed.push_back(copy);
            else
                copy->release();
        }
        part->setFlag(MEvent::kPositionLocked, anyLocked);
        part->setZOrder(0);
        transaction.addCommand(new MInsertCommand(part, trackNode));

        if (group && grouped == group->getEventCount()) {
            transaction.addCommand(new MVGroupRemoveCommand(root, lastGrouped));
            group = nullptr;
        } else if (group) {
            transaction.insertEventQuiet(part, group);
        }
        for (MEvent* event : selected) {
            if (group && event->hasFlag(MEvent::kGroupMember))
                transaction.removeEventQuiet(event, group);
            transaction.addCommand(new MRemoveCommand(event, trackNode));
        }
    }
    transaction.attachToAction(&action, tr("Audio Events to Part"));
    return true;
}

bool dissolvePart(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    GViewer* view = editor.getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection || (checkOnly && selection->getCount() == 0))
        return false;
    MRoot* root = editor.currentRoot();
    MEditTransaction transaction(root);
    // The groups the dissolved parts belong to, with the members each keeps.
    std::vector<std::pair<MVirtualGroup*, int32_t>> groups;

    std::vector<MAudioPartEvent*> parts;
    std::unique_ptr<CmIterator> objects(selection->newIterator());
    while (objects && !objects->isDone())
        if (auto* part = dynamic_cast<MAudioPartEvent*>(objects->next()); part && !part->hasFlag(MEvent::kOtherLocked))
            parts.push_back(part);

    for (MAudioPartEvent* part : parts) {
        if (checkOnly)
            return true;
        MEditContext* outer = editor.findContext(part);
        MDataNode* trackNode = outer ? outer->getNode() : nullptr;
        if (!trackNode || (outer->getEvent() && outer->getEvent()->isLocked()))
            continue;
        // A part outside any group touches none; one of a group keeps its own group whole.
        std::pair<MVirtualGroup*, int32_t>* group = nullptr;
        if (part->hasFlag(MEvent::kGroupMember))
            if (MVirtualGroup* node = groupNodeOf(root, part)) {
                auto known =
                    std::find_if(groups.begin(), groups.end(), [node](const auto& g) { return g.first == node; });
                if (known == groups.end())
                    known = groups.insert(groups.end(), {node, node->getEventCount()});
                group = &*known;
            }

        std::vector<MEvent*> members;
        int32_t highest = 0;
        if (MDataNode* content = part->getNode())
            for (int32_t i = 0; i < content->getEventCount(); ++i)
                if (auto* event = dynamic_cast<MAudioEvent*>(content->getEvent(i))) {
                    members.push_back(event);
                    highest = std::max(highest, event->getPriority());
                }
        MContext inside(*outer, part);
        std::vector<MEvent*> copies;
        // A part whose events cannot be copied stays: removing it would lose them.
        if (!members.empty() && !copyThrough(inside, members, copies))
            continue;
        const double partStart = outer->eventStartToGlobal(part);
        const double partEnd = outer->eventEndToGlobal(part);
        for (MEvent* copy : copies) {
            // The lanes inside the part become the stacking order on the track.
            copy->setPriority(highest + copy->getVertical());
            copy->setVertical(0);
            copy->setSelected(true);
            const double s = inside.eventStartToGlobal(copy);
            const double e = inside.eventEndToGlobal(copy);
            if (e <= partStart || s >= partEnd) {
                copy->release();
                continue;
            }
            outer->setEventStartFromGlobal(copy, s);
            if (s < partStart)
                outer->moveEventStartKeepEnd(copy, partStart);
            if (e > partEnd)
                outer->shortenEvent(copy, e - partEnd);
            transaction.addCommand(new MInsertCommand(copy, trackNode));
            if (group) {
                transaction.insertEventQuiet(copy, group->first);
                ++group->second;
            }
        }
        transaction.addCommand(new MRemoveCommand(part, trackNode));
        if (group) {
            transaction.removeEventQuiet(part, group->first);
            --group->second;
        }
    }
    if (checkOnly)
        return false;
    for (const auto& [node, count] : groups)
        if (count < 1 && node->getEventCount() > 0)
            transaction.addCommand(new MVGroupRemoveCommand(root, node->getEvent(0)));
    transaction.commitWithAction(&action, tr("Dissolve Audio Parts"));
    return true;
}

} // namespace lumetra
