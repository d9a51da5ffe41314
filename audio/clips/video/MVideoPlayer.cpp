/*
 * Turns the events on a video track's node into playback segments and looks after the one player
 * of the process. Program hooks create and release that player. fillTrack finds the track's play
 * context, walks the events in list order, has createPlaybackEvent convert those inside the
 * window, and queues the results in the track.
 */
#include "audio/clips/video/MVideoPlayer.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MRootSection.h"
#include "model/MTrack.h"

#include <memory>
#include <mutex>

namespace lumetra {

namespace {
MVideoPlayer* instance = nullptr;
} // namespace

MVideoPlayer* MVideoPlayer::getInstance() { return instance; }

bool MVideoPlayer::startUp()
{
    // A repeated start-up keeps the existing player.
    if (!instance)
        instance = new MVideoPlayer();
    return true;
}

bool MVideoPlayer::shutDown()
{
    if (instance)
        instance->release();
    // Cleared so that getInstance answers null from here on and a second shut-down releases
    // nothing.
    instance = nullptr;
    return true;
}

bool MVideoPlayer::acceptsTrack(MEvent* trackEvent) { return trackEvent && trackEvent->isA("MVideoTrackEvent"); }

PEvent* MVideoPlayer::createPlaybackEvent(const MContext& context, MEvent* event)
{
    auto* video = dynamic_cast<MVideoEvent*>(event);
    if (!video)
        return nullptr;
    auto* segment = new PVideoSegment();
    // All times are global, so the segment can be played without the context it was made from.
    segment->setSource(video->getClip());
    segment->setTime(context.eventStartToGlobal(video));
    segment->setEnd(context.eventEndToGlobal(video));
    segment->setOffset(context.eventOffsetToGlobal(video));
    return segment;
}

void MVideoPlayer::fillTrack(MTrack* track, double time)
{
    std::lock_guard<FLock> hold(getLock());
    // The context found here belongs to this call and goes away on each return path.
    const std::unique_ptr<MPlayContext> context(findTrackContext(track));
    MEvent* trackEvent = context ? context->getTrackEvent() : nullptr;
    MDataNode* node = trackEvent ? trackEvent->getNode() : nullptr;
    if (!node)
        return;
    MRootSection section(context->getRoot(), false);
    MAccessor* accessor = node->createAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    const double until = time + kWindowLength;
    while (MEvent* event = accessor->next()) {
        const double start = context->eventStartToGlobal(event);
        // Stopping here relies on the events being sorted by start. The window is open at its end:
        // an event starting exactly at its limit is left out.
        if (start >= until)
            break;
        // At time 100 an event from 90 to 100 is skipped, while one from 90 to 101 is queued
        // whole; its passed part is not cut off here.
        if (start < time && context->eventEndToGlobal(event) <= time)
            continue;
        if (PEvent* segment = createPlaybackEvent(*context, event)) {
            segment->setOrigin(track);
            track->queuePlaybackEvent(segment);
            // Gives up the creation reference; the queue holds its own until takeSegment hands
            // that on.
            segment->release();
        }
    }
    accessor->release();
}

namespace {
CmObject* createVideoPlayer() { return new MVideoPlayer(); }
} // namespace

void registerVideoPlayerClasses()
{
    registerClass<PVideoSegment>(PEvent::classRecord(), &createDefaultInstance<PVideoSegment>);
    registerClass<MVideoPlayer>(MPlayer::classRecord(), &createVideoPlayer);
    // Both hooks are static locals, so calling this function again does not add them twice.
    static FInitializer hook(&MVideoPlayer::startUp, "MVideoPlayer", nullptr, FHookScope::kProgram);
    static FTerminator end(&MVideoPlayer::shutDown, "MVideoPlayer", FHookScope::kProgram);
}

} // namespace lumetra
