#include "project/tracks/audio/MAudioEditHooks.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MPlayer.h"
#include "model/MTrackEvent.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

// Stands for the audio player until the editing layer installs its own: it walks audio
// tracks, their parts and folders, and turns each audio event into a segment of its clip's
// own audio. Rendered fades are the editing layer's: without it an event plays unfaded.
class DefaultAudioPlayer : public MPlayer {
public:
    static constexpr double kLookAhead = 20.0;
    static constexpr double kInterval = 1.0;
    double getLookAhead() override { return kLookAhead; }
    double getInterval() override { return kInterval; }
    bool isOwnTrackKind(MEvent* trackEvent) override { return trackEvent && trackEvent->isA("MAudioTrackEvent"); }
    bool acceptsTrack(MEvent* event) override
    {
        if (!event)
            return false;
        if (event->isA("MAudioTrackEvent") || event->isA("MAudioPartEvent"))
            return true;
        return event->isTrackEvent() && static_cast<MTrackEvent*>(event)->isFolder();
    }
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override
    {
        auto* audio = dynamic_cast<MAudioEvent*>(event);
        PAudioClip* clip = audio ? audio->getClip() : nullptr;
        // A clip whose files are not all there plays nothing rather than garbage.
        if (!clip || clip->getFileStatus() != 1)
            return nullptr;
        AudioStream* stream = clip->getAudioStream();
        if (!stream)
            return nullptr;
        auto* segment = new PAudioSegment(stream);
        const double delay = context.getDelay().convertInto(gSecondsDomain);
        const double start = context.eventStartToGlobal(event) + delay;
        segment->setStart(start);
        segment->setLength(context.eventEndToGlobal(event) + delay - start);
        segment->setOffset(context.eventOffsetToGlobal(event));
        segment->setGain(audio->getVolume());
        return segment;
    }
};

} // namespace

MAudioEditHooks& audioEditHooks()
{
    static MAudioEditHooks* hooks = new MAudioEditHooks;
    return *hooks;
}

void resetAudioEditHooks() { audioEditHooks() = MAudioEditHooks{}; }

MEventOperations& audioEventOperations()
{
    if (const auto operations = audioEditHooks().operations)
        if (MEventOperations* installed = operations())
            return *installed;
    return MEventOperations::getDefault();
}

MPlayer& audioPlayer()
{
    if (const auto player = audioEditHooks().audioPlayer)
        if (MPlayer* installed = player())
            return *installed;
    static MPlayer* fallback = new DefaultAudioPlayer;
    return *fallback;
}

bool createImagesDuringRecord()
{
    const auto preference = audioEditHooks().createImagesDuringRecord;
    return !preference || preference();
}

} // namespace lumetra
