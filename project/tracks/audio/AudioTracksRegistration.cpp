/*
 * Builds the single registration table of the audio track classes and runs it on request; the
 * table names the fade models' table as the one below it.
 */
#include "project/tracks/audio/AudioTracksRegistration.h"

#include "audio/fades/FadeModelsRegistration.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

namespace lumetra {

RegistrationTable& audioTracksRegistrationTable()
{
    // Built on the first call, so other static initialisers can ask for it safely.
    static RegistrationTable table("audio_tracks", {&fadeModelsRegistrationTable()},
                                   {&registerAudioEventClasses,
                                    &registerAudioTrackClasses, &registerAudioTrackEventClasses,
                                    &registerAudioTrackKind});
    return table;
}

void registerAudioTracks() { audioTracksRegistrationTable().run(); }

} // namespace lumetra
