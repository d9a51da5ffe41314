#include "audio/clips/ClipsRegistration.h"

#include "audio/images/ImagesRegistration.h"
#include "model/ModelRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioCommandClasses();
void registerAudioEditDataClasses();
void registerAudioClipClasses();
void registerHitPointClasses();

RegistrationTable& audioClipsRegistrationTable()
{
    static RegistrationTable table("audio_clips", {&audioImagesRegistrationTable(), &modelRegistrationTable()},
                                   {&registerAudioCommandClasses, &registerAudioEditDataClasses, &registerAudioClipClasses,
                                    &registerHitPointClasses});
    return table;
}

void registerAudioClips() { audioClipsRegistrationTable().run(); }

} // namespace lumetra
