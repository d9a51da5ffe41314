/*
 * Walks the events of a changed node, descends into audio parts, and marks the fades and
 * crossfades that overlap changed frames of an event's clip before asking the event to render.
 * Fade-ins and fade-outs are compared in clip frames; crossfades are compared in global time,
 * because they span two events that may play different clips. The events of one node share a
 * lazily found context, and each part passes a nested one down. Without a context, crossfades are
 * marked with no range test.
 */
#include "audio/editing/functions/MAudioFadeRefresh.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/fades/MCrossFade.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <cstdint>

namespace lumetra {

namespace {

// The context looked up once, the first time a step needs it; none is an answer too.
class LazyContext {
public:
    // A given context counts as looked up already; a null one leaves the search to the first
    // get().
    explicit LazyContext(MDataNode* node, const MContext* given) : node_(node), context_(given), looked_(given) {}
    const MContext* get()
    {
        if (!looked_) {
            // Set before the search, so a null result is kept as well and the node isn't searched
            // again for the next event.
            looked_ = true;
            context_ = MEditContext::findForNode(node_);
        }
        return context_;
    }

private:
    MDataNode* node_;
    const MContext* context_;
    // Tells "not searched yet" from "searched, none found"; context_ is null in both cases.
    bool looked_;
};

// The changed frames of the event's clip, [from, to] with the end counted in.
bool changedFrames(MAudioEvent& event, int64_t& from, int64_t& to)
{
    PAudioClip* clip = event.getClip();
    int64_t first = 0, count = 0;
    // On false, from and to keep their old values, so callers use them only after true.
    if (!clip || !(clip->getChangeFlags() & PAudioClip::kChangedAudioRange) || !clip->getChangedRange(first, count))
        return false;
    from = first;
    // With first 1000 and count 200 the range is 1000 to 1200, so a fade-in that begins at clip
    // frame 1200 still matches.
    to = first + count;
    return true;
}

void refreshEvent(MAudioEvent& event, LazyContext& context)
{
    int64_t from = 0, to = 0;
    if (changedFrames(event, from, to)) {
        const double offset = event.getOffset();
        // One guard serves both fades: if just the fade-out has a length, the fade-in is still
        // tested, as a single point at the offset.
        if (event.getFadeInLength() > 0.0 || event.getFadeOutLength() > 0.0) {
            if (offset <= double(to) && double(from) <= offset + event.getFadeInLength())
                event.invalidateFadeIn();
            // Compared with the clip frames directly, without adding the offset.
            const double fadeOutStart = event.getFadeOutStart();
            if (fadeOutStart <= double(to) && double(from) <= fadeOutStart + event.getFadeOutLength())
                event.invalidateFadeOut();
        }
        // The changed frames as global times through the event, once a context is known.
        auto globalRange = [&](const MContext& at, double& first, double& last) {
            first = at.contentPositionToGlobal(&event, double(from));
            last = at.contentPositionToGlobal(&event, double(to));
        };
        // The overlap runs from the next event's start to this event's end. If it lies at 10 to 12
        // and the changed audio at 12 to 15, the edges meet and the crossfade is marked.
        if (MAudioEvent* next = event.getCrossFadeNext()) {
            if (const MContext* at = context.get()) {
                double first = 0.0, last = 0.0;
                globalRange(*at, first, last);
                if (first <= at->eventEndToGlobal(&event) && at->eventStartToGlobal(next) <= last)
                    event.invalidateCrossFade();
            } else {
                event.invalidateCrossFade();
            }
        }
        // The crossfade with the previous event belongs to that event but plays this one's audio
        // too. It is updated from here, since the walk may already have passed its owner: at once
        // with a context, otherwise scheduled.
        if (MAudioEvent* previous = event.getPreviousPartner(); previous && previous->getCrossFade()) {
            if (const MContext* at = context.get()) {
                double first = 0.0, last = 0.0;
                globalRange(*at, first, last);
                if (first <= at->eventEndToGlobal(previous) && at->eventStartToGlobal(&event) <= last) {
                    previous->invalidateCrossFade();
                    previous->getCrossFade()->update(*previous, *at);
                }
            } else {
                previous->invalidateCrossFade();
                previous->getCrossFade()->scheduleUpdate();
            }
        }
    }
    // Whatever changed, stale fades are made again.
    event.renderFades(context.get());
}

} // namespace

void refreshFadesAfterAudioChange(MDataNode* node, const MContext* context)
{
    double start = 0.0, end = 0.0;
    // A range of zero length passes; one whose end lies before its start doesn't. Inner nodes meet
    // the same test when the walk enters them.
    if (!node || !node->getChangedRange(start, end) || end < start)
        return;
    LazyContext lazy(node, context);
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        if (auto* part = dynamic_cast<MAudioPartEvent*>(event)) {
            MDataNode* inner = part->getNode();
            if (!inner)
                continue;
            if (const MContext* at = lazy.get()) {
                // Nesting the part in the outer context makes global times inside it include the
                // part's place. The object lives on the stack for the duration of the call, so
                // nothing below may keep its address.
                const MContext partContext(*at, part);
                refreshFadesAfterAudioChange(inner, &partContext);
            } else {
                // With null, the inner call searches for a context of its own node.
                refreshFadesAfterAudioChange(inner, nullptr);
            }
        } else if (auto* audio = dynamic_cast<MAudioEvent*>(event)) {
            refreshEvent(*audio, lazy);
        }
    }
}

void installFadeRefresh() { audioEditHooks().refreshAudioFades = &refreshFadesAfterAudioChange; }

} // namespace lumetra
