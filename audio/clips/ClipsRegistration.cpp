/*
 * Builds the registration table of the audio clip layer on first use, with the image and model
 * tables as its prerequisites, and runs it on request.
 */
#include "audio/clips/ClipsRegistration.h"

#include "audio/images/ImagesRegistration.h"
#include "model/ModelRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioCommandClasses();
void registerAudioEditDataClasses();
void registerAudioClipClasses();
void registerHitPointClasses();
void registerRegionClipClasses();
void registerPathToAudioFileFilterClasses();
void registerMediaClasses();

RegistrationTable& audioClipsRegistrationTable()
{
    // Leaving an entry out costs more than class lookup: the clip and hitpoint functions also tell
    // PPool which class names a stored pool may contain.
    static RegistrationTable table("audio_clips", {&audioImagesRegistrationTable(), &modelRegistrationTable()},
                                   {&registerAudioCommandClasses, &registerAudioEditDataClasses, &registerAudioClipClasses,
                                    &registerHitPointClasses, &registerRegionClipClasses,
                                    &registerPathToAudioFileFilterClasses, &registerMediaClasses});
    return table;
}

void registerAudioClips() { audioClipsRegistrationTable().run(); }

} // namespace lumetra
