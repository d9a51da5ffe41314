#include "project/tracks/audio/MAudioEditHooks.h"

#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MPlayer.h"

namespace lumetra {

namespace {

// Stands for the audio player until the editing layer installs its own: it serves the
// audio tracks and looks as far ahead as audio playback needs.
class DefaultAudioPlayer : public MPlayer {
public:
    static constexpr double kLookAhead = 20.0;
    double getLookAhead() override { return kLookAhead; }
    bool isOwnTrackKind(MEvent* trackEvent) override { return trackEvent && trackEvent->isA("MAudioTrackEvent"); }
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

} // namespace lumetra
