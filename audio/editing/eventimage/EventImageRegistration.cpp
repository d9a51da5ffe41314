/*
 * Brings up the audio event image on top of the layers it needs. One table names the lower tables
 * and the functions to run: two register classes, and two plug function pointers into the audio
 * row view and the crossfade checker, so that those call into this layer without knowing it.
 */
#include "audio/editing/eventimage/EventImageRegistration.h"

#include "audio/editing/eventimage/PAudioEventHooks.h"
#include "audio/editing/eventimage/PAudioEventImage.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/editors/FadeEditorsRegistration.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "mixer/MixerRegistration.h"
#include "project/tracks/waveform/WaveformRegistration.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {
MEventImage* makeAudioEventImage(MTimeView* viewer) { return new PAudioEventImage(viewer); }

void installAudioRowImage() { PAudioTrackView::setEventImageFactory(&makeAudioEventImage); }

// Crossfades are brought up to date only while no button is down: not in the middle of a drag.
uint32_t heldMouseButtons()
{
    // Without a controller no button counts as held.
    UController* controller = UController::getController();
    return controller ? uint32_t(controller->getMouseButtons()) : 0;
}

void installMouseButtons() { MCrossFadeUpdateChecker::setMouseButtons(&heldMouseButtons); }
} // namespace

RegistrationTable& audioEventImageRegistrationTable()
{
    // Built on the first call, so another table can refer to it whatever the order in which static
    // objects of different files are set up.
    static RegistrationTable table("audio_event_image",
                                   {&waveformRegistrationTable(), &eventFrameworkRegistrationTable(),
                                    &trackListRegistrationTable(), &fadeEditorsRegistrationTable(),
                                    &mixerRegistrationTable()},
                                   {&registerAudioEventImageClasses, &registerAudioEventHookClasses,
                                    &installAudioRowImage, &installMouseButtons});
    return table;
}

void registerAudioEventImage() { audioEventImageRegistrationTable().run(); }

} // namespace lumetra
