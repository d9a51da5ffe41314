/*
 * Keeps one function-local static table, built on first call, that links the transport and audio
 * tables to this layer's single registration function.
 */
#include "audio/images/ImagesRegistration.h"

#include "audio/AudioRegistration.h"
#include "transport/TransportRegistration.h"

namespace lumetra {

void registerAudioImageClasses();

RegistrationTable& audioImagesRegistrationTable()
{
    static RegistrationTable table("audio_images", {&transportRegistrationTable(), &audioRegistrationTable()}, {&registerAudioImageClasses});
    return table;
}

void registerAudioImages() { audioImagesRegistrationTable().run(); }

} // namespace lumetra
