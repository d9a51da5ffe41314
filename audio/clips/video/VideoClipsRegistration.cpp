/*
 * Gathers the registration functions of video clips, events, players and tracks in one table,
 * together with the tables of the video files, the model and the framework, and runs it on
 * request.
 */
#include "audio/clips/video/VideoClipsRegistration.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoPlayer.h"
#include "audio/clips/video/MVideoTrack.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/VideoRegistration.h"
#include "framework/FrameworkRegistration.h"
#include "model/ModelRegistration.h"

namespace lumetra {

RegistrationTable& videoClipsRegistrationTable()
{
    // Built on the first call and shared by later ones, so it does not depend on the order in
    // which source files are initialised.
    static RegistrationTable table("video_clips",
                                   {&videoFileRegistrationTable(), &modelRegistrationTable(),
                                    &frameworkRegistrationTable()},
                                   {&registerVideoClipClasses, &registerVideoEventClasses, &registerVideoPlayerClasses,
                                    &registerVideoTrackClasses, &registerVideoTrackEventClasses});
    return table;
}

void registerVideoClips() { videoClipsRegistrationTable().run(); }

} // namespace lumetra
