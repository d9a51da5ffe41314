/*
 * Holds the registration table of the audio editing views: the tables of the layers it builds on,
 * then its own registration functions in a fixed sequence. A higher layer can list this table
 * among its own dependencies, or a program can run it directly.
 */
#include "audio/editing/views/EditingViewsRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "audio/editing/EditingRegistration.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "framework/editors/EditorsRegistration.h"
#include "project/tracks/waveform/WaveformRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioClipViewerClasses();
void registerAudioEventMenu();
void registerAudioPartViewerClasses();
void registerAudioPartEditorClasses();
void registerAudioPartEditorHook();

RegistrationTable& audioEditingViewsRegistrationTable()
{
    // Being a function-local static, the table is built on the first call, so tables that point to
    // each other's addresses do not depend on the initialisation order of translation units.
    static RegistrationTable table("audio_editing_views",
                                   {&audioClipsRegistrationTable(), &waveformRegistrationTable(),
                                    &editorsRegistrationTable(), &audioEditingRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &trackListRegistrationTable()},
                                   {&registerAudioClipViewerClasses, &registerAudioEventMenu, &registerAudioPartViewerClasses,
                                    &registerAudioPartEditorClasses, &registerAudioPartEditorHook});
    return table;
}

void registerAudioEditingViews() { audioEditingViewsRegistrationTable().run(); }

} // namespace lumetra
