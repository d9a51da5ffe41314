#include "audio/clips/ClipsRegistration.h"

#include "audio/images/ImagesRegistration.h"
#include "model/ModelRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run.
void registerAudioClipClasses();
void registerHitPointClasses();

RegistrationTable& audioClipsRegistrationTable()
{
    static RegistrationTable table("audio_clips", {&audioImagesRegistrationTable(), &modelRegistrationTable()},
                                   {&registerAudioClipClasses, &registerHitPointClasses});
    return table;
}

void registerAudioClips() { audioClipsRegistrationTable().run(); }

} // namespace lumetra
