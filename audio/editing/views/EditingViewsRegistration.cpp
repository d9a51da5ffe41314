#include "audio/editing/views/EditingViewsRegistration.h"

#include "audio/clips/ClipsRegistration.h"
#include "framework/editors/EditorsRegistration.h"
#include "project/tracks/waveform/WaveformRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioClipViewerClasses();

RegistrationTable& audioEditingViewsRegistrationTable()
{
    static RegistrationTable table("audio_editing_views",
                                   {&audioClipsRegistrationTable(), &waveformRegistrationTable(),
                                    &editorsRegistrationTable()},
                                   {&registerAudioClipViewerClasses});
    return table;
}

void registerAudioEditingViews() { audioEditingViewsRegistrationTable().run(); }

} // namespace lumetra
