/*
 * Ties the video track's class registrations to the tables they depend on, in one table that is
 * built when first asked for and run by registerVideo().
 */
#include "project/tracks/video/VideoRegistration.h"

#include "audio/clips/video/VideoClipsRegistration.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "project/tracks/video/PVideoTrackController.h"
#include "project/tracks/video/PVideoTrackView.h"
#include "project/tracks/video/QTVideoPlayer.h"
#include "project/tracks/video/QTVideoSetupView.h"
#include "project/tracks/video/QTVideoWindow.h"
#include "project/tracks/video/VideoCache.h"

namespace lumetra {

RegistrationTable& videoRegistrationTable()
{
    // A local static is built on the first call, not at program start, so the order in which
    // source files are initialized does not matter. Building it calls the three functions whose
    // tables it names.
    static RegistrationTable table("project_video",
                                   {&preferencesRegistrationTable(), &trackListRegistrationTable(),
                                    &videoClipsRegistrationTable()},
                                   {&registerVideoCache, &registerVideoTrackViewClasses, &registerVideoTrackControllerClasses,
                                    &registerVideoPlayerDeviceClasses, &registerVideoWindowClasses, &registerVideoSetupViewClasses});
    return table;
}

void registerVideo() { videoRegistrationTable().run(); }

} // namespace lumetra
