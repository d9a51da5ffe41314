// The Audio menu's "Remove Fades": the fade-ins, fade-outs and crossfades of the selected
// audio events (with a range selection, only those that touch the range) removed as one
// undoable action. A crossfade is reached from its owner, or from its partner when the
// owner is not a target itself, and removed once.
#include "audio/editing/MFadeCommands.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

// Both ends count: a region that ends exactly where the range starts touches it.
bool touches(const MAudioTargetList& targets, double regionStart, double regionEnd)
{
    return !targets.hasRange || (targets.rangeStart <= regionEnd && regionStart <= targets.rangeEnd);
}

bool fadeInTouches(const MAudioTargetList& targets, const MContext& context, const MAudioEvent* event)
{
    return touches(targets, context.eventStartToGlobal(event),
                   context.eventPositionToGlobal(event, event->getFadeInLength()));
}

bool fadeOutTouches(const MAudioTargetList& targets, const MContext& context, const MAudioEvent* event)
{
    return touches(targets, context.eventPositionFromEndToGlobal(event, event->getFadeOutLength()),
                   context.eventEndToGlobal(event));
}

// The owner's crossfade covers from its partner's start to the owner's end.
bool crossFadeTouches(const MAudioTargetList& targets, const MContext& context, const MAudioEvent* owner)
{
    const MAudioEvent* partner = owner->getCrossFadeNext();
    if (!partner)
        return !targets.hasRange;
    return touches(targets, context.eventStartToGlobal(partner), context.eventEndToGlobal(owner));
}

} // namespace

bool removeFades(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, false, MAudioEventOperations::kSkipParts))
        return false;

    MEditTransaction transaction(editor.currentRoot());
    // Owners met only through their partner, with the partner's context.
    std::vector<std::pair<MAudioEvent*, MContext*>> reachedOwners;
    // Owners whose crossfade removal is collected already (the commands run at the commit).
    std::vector<const MAudioEvent*> removedOwners;
    for (int32_t i = 0; i < targets.getCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        MContext* context = targets.getContext(i);
        if (!event || !context)
            continue;
        if (event->getFadeIn() && event->getFadeInLength() > 0.0 && fadeInTouches(targets, *context, event)) {
            if (checkOnly)
                return true;
            transaction.addCommand(new MFadeInRemoveCommand(event));
        }
        if (event->getFadeOut() && event->getFadeOutLength() > 0.0 && fadeOutTouches(targets, *context, event)) {
            if (checkOnly)
                return true;
            transaction.addCommand(new MFadeOutRemoveCommand(event));
        }
        if (!event->hasCrossFade()) {
            // An owner is not followed back to the event whose partner it is.
            if (MAudioEvent* owner = event->getPreviousPartner())
                reachedOwners.emplace_back(owner, context);
            continue;
        }
        if (crossFadeTouches(targets, *context, event)) {
            if (checkOnly)
                return true;
            reachedOwners.erase(std::remove_if(reachedOwners.begin(), reachedOwners.end(),
                                               [event](const auto& entry) { return entry.first == event; }),
                                reachedOwners.end());
            removedOwners.push_back(event);
            transaction.addCommand(new MCrossFadeRemoveCommand(event, context->getNode()));
        }
    }
    for (const auto& [owner, context] : reachedOwners) {
        if (!owner->hasCrossFade() || !crossFadeTouches(targets, *context, owner) ||
            std::find(removedOwners.begin(), removedOwners.end(), owner) != removedOwners.end())
            continue;
        if (checkOnly)
            return true;
        removedOwners.push_back(owner);
        transaction.addCommand(new MCrossFadeRemoveCommand(owner, context->getNode()));
    }
    if (checkOnly)
        return false;
    if (!transaction.isEmpty())
        transaction.commitWithAction(&action, tr("Remove Fades"));
    return true;
}

} // namespace lumetra
