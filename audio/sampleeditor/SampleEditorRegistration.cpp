/*
 * Gathers the sample editor's registration functions and the tables of the layers it builds on
 * into one named table, which registerSampleEditor runs.
 */
#include "audio/sampleeditor/SampleEditorRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "devices/transport/DevicesTransportRegistration.h"
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/tracklist/TrackListRegistration.h"
#include "project/tracks/waveform/WaveformRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerSampleViewerClasses();
// No header declares these here, so a function renamed in its own unit shows up only when linking.
void registerAudioScaleViewClasses();
void registerSampleInformationClasses();
void registerSampleOverviewClasses();
void registerSampleEditControllerClasses();
void registerSampleEditorFactoryClasses();
void registerSampleEditorHook();
void registerHitpointToolClasses();
void registerClusterFilterClasses();
void registerRegionViewClasses();

RegistrationTable& sampleEditorRegistrationTable()
{
    // Built on the first call, so fetching the other layers' tables does not depend on the order
    // in which units initialise their statics. Later calls return the same object. A new unit
    // needs an entry in this list as well as its declaration above.
    static RegistrationTable table("sample_editor",
                                   {&audioClipsRegistrationTable(), &waveformRegistrationTable(),
                                    &eventFrameworkRegistrationTable(), &trackListRegistrationTable(), &devicesTransportRegistrationTable()},
                                   {&registerSampleViewerClasses, &registerHitpointToolClasses, &registerAudioScaleViewClasses, &registerSampleInformationClasses, &registerSampleOverviewClasses, &registerSampleEditControllerClasses, &registerSampleEditorFactoryClasses,
                                    &registerSampleEditorHook, &registerClusterFilterClasses, &registerRegionViewClasses});
    return table;
}

void registerSampleEditor() { sampleEditorRegistrationTable().run(); }

} // namespace lumetra
