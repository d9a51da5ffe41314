#include "audio/clips/video/MVideoPlayer.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"

namespace lumetra {

namespace {
MVideoPlayer* instance = nullptr;
} // namespace

MVideoPlayer* MVideoPlayer::getInstance() { return instance; }

bool MVideoPlayer::startUp()
{
    if (!instance)
        instance = new MVideoPlayer();
    return true;
}

bool MVideoPlayer::shutDown()
{
    if (instance)
        instance->release();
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
    segment->setSource(video->getClip());
    segment->setTime(context.eventStartToGlobal(video));
    segment->setEnd(context.eventEndToGlobal(video));
    segment->setOffset(context.eventOffsetToGlobal(video));
    return segment;
}

namespace {
CmObject* createVideoPlayer() { return new MVideoPlayer(); }
} // namespace

void registerVideoPlayerClasses()
{
    registerClass<PVideoSegment>(PEvent::classRecord(), &createDefaultInstance<PVideoSegment>);
    registerClass<MVideoPlayer>(MPlayer::classRecord(), &createVideoPlayer);
    static FInitializer hook(&MVideoPlayer::startUp, "MVideoPlayer");
    static FTerminator end(&MVideoPlayer::shutDown, "MVideoPlayer");
}

} // namespace lumetra
