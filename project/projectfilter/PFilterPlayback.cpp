/*
 * Runs a local audio or MIDI collector over the track and hands each collected link to the
 * callback in list order.
 */
#include "project/projectfilter/PFilterPlayback.h"

#include "audio/editing/MAudioPlayer.h"
#include "audio/files/streams/PAudioSegment.h"
#include "midi/tracks/MMidiPlayer.h"
#include "model/MContext.h"
#include "model/MTrackEvent.h"
#include "model/playback/PEvent.h"

namespace lumetra {

void collectPlaybackEvents(const MContext& context, MTrackEvent* track, const std::function<void(CmObject*)>& add)
{
    if (track->isA("MAudioTrackEvent")) {
        MAudioCollector collector;
        collector.collect(context, track, 0.0, 0.0);
        // The next link is read after the callback returns, so the callback must not unlink or
        // destroy its argument.
        for (CmIDLink* link = collector.getResult().getFirst(); link; link = link->getNext())
            add(link);
        return;
    }
    // Every track that is not an audio track lands here, whatever its kind.
    MMidiCollector collector;
    collector.collect(context, track, 0.0, 0.0);
    for (CmIDLink* link = collector.getQueue().getFirst(); link; link = link->getNext())
        add(link);
    collector.clear();
}

} // namespace lumetra
