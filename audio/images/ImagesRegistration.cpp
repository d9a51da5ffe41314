#include "audio/images/ImagesRegistration.h"

#include "audio/AudioRegistration.h"

namespace lumetra {

void registerAudioImageClasses();

RegistrationTable& audioImagesRegistrationTable()
{
    static RegistrationTable table("audio_images", {&audioRegistrationTable()}, {&registerAudioImageClasses});
    return table;
}

void registerAudioImages() { audioImagesRegistrationTable().run(); }

} // namespace lumetra
