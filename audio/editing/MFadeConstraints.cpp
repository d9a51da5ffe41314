/*
 * Walks the events of one node in order and compares each audio event's fades and crossfade
 * partners with its length and position. During the walk, new fade lengths and handed-over links
 * gather in one list of commands, and the events whose crossfade has to go gather in another. The
 * removals are appended last, and the whole list is then offered to the action's command; a
 * finished command that is not a macro is first wrapped in one. The same walk tallies mono and
 * stereo clips, and that tally sets the track's switch at the end.
 */
#include "audio/editing/MFadeConstraints.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MFadeCommands.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/commands/MCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace lumetra {

namespace {

// The node's events in order, read under a read accessor.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    std::vector<MEvent*> events;
    // A null node or a refused accessor gives an empty list, so callers need no check of their
    // own.
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return events;
    accessor->first();
    while (MEvent* event = accessor->next())
        events.push_back(event);
    accessor->release();
    return events;
}

// Counts one-channel and two-channel clips only; an event without a clip, or with any other
// channel count, adds to neither side.
struct Tally {
    int32_t mono = 0;
    int32_t stereo = 0;

    void count(const MAudioEvent& event)
    {
        const PAudioClip* clip = event.getClip();
        const int32_t channels = clip ? clip->getNumChannels() : 0;
        if (channels == 1)
            ++mono;
        else if (channels == 2)
            ++stereo;
    }
};

bool contains(const std::vector<MAudioEvent*>& list, const MAudioEvent* event)
{
    return std::find(list.begin(), list.end(), event) != list.end();
}

// An event can be marked from its own side and again from its partner's, so this keeps it to one
// removal command.
void addOnce(std::vector<MAudioEvent*>& list, MAudioEvent* event)
{
    if (!contains(list, event))
        list.push_back(event);
}

// The first audio event that replaces `replaced` in the replace commands under way and is
// `neighbour` (the event right after or before in the node's list), long enough to carry
// a fade of `fadeLength`.
MAudioEvent* replacementAt(const MAudioEvent* replaced, const MEvent* neighbour, double fadeLength)
{
    std::vector<MEvent*> replacements;
    MReplaceCommand::findReplacements(replaced, replacements);
    for (MEvent* candidate : replacements) {
        auto* event = dynamic_cast<MAudioEvent*>(candidate);
        // The neighbour may be null at either end of the list; it then matches nothing, because
        // `event` is known to be non-null here.
        if (event && event == neighbour && event->getLength() >= fadeLength)
            return event;
    }
    return nullptr;
}

bool belongsTo(const MAudioEvent* event, const MDataNode* node) { return event && event->getParentNode() == node; }

// Climbs outward: when the node's first user is not an audio track, the search goes on from the
// node that user lies in.
MAudioTrackEvent* enclosingAudioTrack(MDataNode* node)
{
    // Deeper than any real project nests; stops a node that shows itself.
    for (int depth = 0; node && depth < 64; ++depth) {
        MEvent* user = node->getFirstUserEvent();
        if (!user)
            return nullptr;
        if (auto* track = dynamic_cast<MAudioTrackEvent*>(user))
            return track;
        node = user->getParentNode();
    }
    return nullptr;
}

} // namespace

void checkFadesAfterEdit(MDataNode* node, GAction* action, MEvent* trackEvent)
{
    auto* command = action ? dynamic_cast<MCommand*>(action->getAttribute("Command")) : nullptr;
    if (!node || !command)
        return;
    // True when the edit set the fade-out or moved the event's end. The fade-out then keeps its
    // length and the fade-in is shortened first.
    const bool fadeOutFirst = command->containsClass("MFadeOutLengthCommand") || command->containsClass("MSizeEndCommand");

    std::vector<MAudioEvent*> remove;
    std::vector<MAudioEvent*> relinked;
    std::vector<MCommand*> commands;
    Tally tally;
    const MContext* context = nullptr;
    MContext* made = nullptr;

    const std::vector<MEvent*> events = eventsOf(node);
    for (MEvent* event : events) {
        auto* e = dynamic_cast<MAudioEvent*>(event);
        if (!e) {
            // A part casts one vote for the majority of its own audio events: three mono and one
            // stereo count as one mono, and a tie casts none. Parts nested inside it are not
            // looked into.
            if (event->isPartEvent()) {
                Tally part;
                for (MEvent* inner : eventsOf(event->getNode()))
                    if (auto* audio = dynamic_cast<MAudioEvent*>(inner))
                        part.count(*audio);
                if (part.mono > part.stereo)
                    ++tally.mono;
                else if (part.mono < part.stereo)
                    ++tally.stereo;
            }
            continue;
        }
        tally.count(*e);

        // Fade lengths: the lower-priority fade gives way first.
        const double length = e->getLength();
        // Empty means the length stays as it is. The second fit reads the result of the first
        // through value_or. With length 10, fade-in 6 and fade-out 7, the usual order cuts the
        // fade-out to 4 and leaves the fade-in; with `fadeOutFirst` the fade-in drops to 3 and the
        // fade-out stays 7.
        std::optional<double> newIn, newOut;
        const auto fitOut = [&] {
            if (!e->getFadeOut())
                return;
            const double room = std::max(0.0, length - newIn.value_or(e->getFadeInLength()));
            if (room < e->getFadeOutLength())
                newOut = room;
        };
        const auto fitIn = [&] {
            if (!e->getFadeIn())
                return;
            const double room = std::max(0.0, length - newOut.value_or(e->getFadeOutLength()));
            if (room < e->getFadeInLength())
                newIn = room;
        };
        if (e->getFadeOut() && fadeOutFirst) {
            fitIn();
            fitOut();
        } else {
            fitOut();
            fitIn();
        }

        MAudioEvent* p = e->getCrossFadeNext();
        MAudioEvent* q = e->getPreviousPartner();
        // Global positions are needed only for crossfades, so the context is looked up at the
        // first event with a partner and kept for the rest. Only one created here goes into
        // `made`, which is what gets released after the loop.
        if ((p || q) && !context) {
            context = MEditContext::findForNode(node);
            if (!context) {
                made = MContext::createForNode(node);
                if (!made)
                    made = new MContext(node->getRoot(), node);
                context = made;
            }
        }
        const double s = p || q ? context->eventStartToGlobal(e) : 0.0;
        const double t = p || q ? context->eventEndToGlobal(e) : 0.0;

        if (p) {
            const double sp = context->eventStartToGlobal(p);
            const double tp = context->eventEndToGlobal(p);
            // The two must still overlap in order: this event may not end before the partner
            // starts, end after the partner ends, or start after it.
            if (t < sp || t > tp || s > sp) {
                addOnce(remove, e);
            } else if (!belongsTo(p, node)) {
                // The event goes on both lists here. Its place in `remove` makes the check of
                // previous partners below skip it, and its place in `relinked` takes it off the
                // removals again after the loop.
                if (MAudioEvent* r = replacementAt(p, e->nextEvent(), e->getFadeOutLength())) {
                    commands.push_back(new MCrossFadeLinkCommand(e, r, node));
                    addOnce(relinked, e);
                }
                addOnce(remove, e);
            } else if (sp < context->eventPositionToGlobal(e, e->getFadeInLength())) {
                // The partner starts inside the fade-in, which is cut to end there. If the event
                // runs from 0 to 10 with a fade-in of 4 and the partner starts at 3, the fade-in
                // becomes 3, unless the fit above already made it shorter.
                const double inside = context->globalToEventPosition(e, sp);
                if (!newIn || inside < *newIn)
                    newIn = inside;
            }
        }

        if (q && !contains(remove, q)) {
            if (!belongsTo(q, node)) {
                if (MAudioEvent* r = replacementAt(q, e->previousEvent(), e->getFadeInLength())) {
                    commands.push_back(new MCrossFadePassCommand(q, r, node));
                    addOnce(relinked, q);
                }
                addOnce(remove, q);
            } else {
                const double sq = context->eventStartToGlobal(q);
                const double tq = context->eventEndToGlobal(q);
                if (tq < s || tq > t || sq > s) {
                    addOnce(remove, q);
                } else if (tq > context->eventPositionFromEndToGlobal(e, e->getFadeOutLength())) {
                    // The mirror case, measured from the end: a fade-out of 4 on an event from 0
                    // to 10 starts at 6, so a previous partner ending at 7 cuts it to 3.
                    const double distance = context->globalToEventPositionFromEnd(e, tq);
                    if (!newOut || distance < *newOut)
                        newOut = distance;
                }
            }
        }

        if (newIn)
            commands.push_back(new MFadeInLengthCommand(e, node, *newIn));
        if (newOut)
            commands.push_back(new MFadeOutLengthCommand(e, node, *newOut));
    }
    if (made)
        made->release();

    // A crossfade that was handed to a replacement must not be removed as well.
    std::erase_if(remove, [&](MAudioEvent* event) { return contains(relinked, event); });

    if (!remove.empty() || !commands.empty()) {
        MMacroCommand* macro = command->isTypeOf("MMacroCommand") ? static_cast<MMacroCommand*>(command) : nullptr;
        if (!macro && command->getState() == MCommand::kDone)
            macro = new MMacroCommand(action); // the action holds the macro from now on
        for (MAudioEvent* event : remove)
            commands.push_back(new MCrossFadeRemoveCommand(event, node));
        // The macro takes over the corrections it accepts. One that it refuses, or that has no
        // macro to go to, is released here.
        for (MCommand* correction : commands)
            if (!macro || !macro->addExecuted(correction))
                correction->release();
    }

    // A tie, which includes a node without audio, leaves the switch as it was.
    if (tally.mono != tally.stereo) {
        auto* track = dynamic_cast<MAudioTrackEvent*>(trackEvent);
        if (!track)
            track = enclosingAudioTrack(node);
        if (track)
            track->setStereo(tally.stereo > tally.mono);
    }
}

void registerFadeConstraints() { audioEditHooks().applyAutoFadesAfterCommand = &checkFadesAfterEdit; }

} // namespace lumetra
