/*
 * Registers the CD classes through one table that names the audio table as its prerequisite.
 */
#include "audio/files/cd/AudioCDRegistration.h"

#include "audio/AudioRegistration.h"
#include "audio/files/cd/AudioGrabStream.h"
#include "audio/files/cd/LinuxAudioCDGrabber.h"

namespace lumetra {

void registerAudioCDGrabberClasses();

RegistrationTable& audioCDRegistrationTable()
{
    // Built on the first call, so the audio table is fetched then and not during static
    // initialization.
    static RegistrationTable table(
        "audio_cd", {&audioRegistrationTable()},
        {&registerAudioCDGrabberClasses, &registerLinuxAudioCDGrabberClasses, &registerAudioGrabStreamClasses});
    return table;
}

void registerAudioCD() { audioCDRegistrationTable().run(); }

} // namespace lumetra
