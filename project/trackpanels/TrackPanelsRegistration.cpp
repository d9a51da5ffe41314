/*
 * Gathers what the track panels need at startup into one table: the tables of the layers they
 * build on, and the functions that register their own classes. registerTrackPanels() runs it, and
 * another layer can name it as a dependency through trackPanelsRegistrationTable().
 */
#include "project/trackpanels/TrackPanelsRegistration.h"

#include "editors/eventframework/EventFrameworkRegistration.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "project/browser/ProjectBrowserRegistration.h"
#include "project/trackpanels/PAutoTrackController.h"
#include "project/trackpanels/PFolderTrackController.h"
#include "audio/clips/video/VideoClipsRegistration.h"
#include "project/trackpanels/MAudioEventController.h"
#include "project/trackpanels/MVideoEventController.h"
#include "project/trackpanels/MMarkerEventController.h"
#include "project/trackpanels/MParamEventController.h"
#include "project/trackpanels/MScoreEventController.h"
#include "project/trackpanels/MPartController.h"
#include "project/trackpanels/PMarkerTrackController.h"
#include "project/trackpanels/PMidiTrackController.h"
#include "project/trackpanels/PTrackControllers.h"
#include "project/trackpanels/ScoreSkinFonts.h"
#include "project/trackpanels/TapTempoModalDialog.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/tracks/markers/MarkerViewsRegistration.h"

namespace lumetra {

RegistrationTable& trackPanelsRegistrationTable()
{
    // Built on the first call, and each call returns the same object. The tables below are fetched
    // through their functions rather than as globals, so the order in which source files
    // initialize their statics does not matter. A new controller's register function has to be
    // added to the second list to be run from here. The last entry registers no class: it installs
    // the score font table.
    static RegistrationTable table("project_trackpanels",
                                   {&projectBrowserRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &midiTracksRegistrationTable(), &audioTracksRegistrationTable(),
                                    &markerViewsRegistrationTable(), &videoClipsRegistrationTable()},
                                   {&registerTapTempoClasses, &registerFolderTrackControllerClasses,
                                    &registerTrackControllerClasses, &registerMidiTrackControllerClasses, &registerMarkerTrackControllerClasses,
                                    &registerAutoTrackControllerClasses, &registerPartControllerClasses, &registerAudioEventControllerClasses, &registerVideoEventControllerClasses,
                                    &registerMarkerEventControllerClasses,
                                    &registerParamEventControllerClasses, &registerScoreEventControllerClasses,
                                    &installScoreSkinFonts});
    return table;
}

void registerTrackPanels()
{
    // The first call also builds the table, so nothing has to be set up beforehand.
    trackPanelsRegistrationTable().run();
}

} // namespace lumetra
