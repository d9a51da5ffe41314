#include "project/tracks/audio/AudioTracksRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/MFade.h"

namespace lumetra {

RegistrationTable& audioTracksRegistrationTable()
{
    static RegistrationTable table("audio_tracks", {&audioClipsRegistrationTable()},
                                   {&registerFadeClasses, &registerAudioEventClasses,
                                    &registerAudioTrackClasses, &registerAudioTrackEventClasses,
                                    &registerAudioTrackKind});
    return table;
}

void registerAudioTracks() { audioTracksRegistrationTable().run(); }

} // namespace lumetra
