#include "audio/files/cd/dialog/AudioCDDialogRegistration.h"

#include "audio/files/cd/AudioCDRegistration.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"

namespace lumetra {

RegistrationTable& audioCDDialogRegistrationTable()
{
    static RegistrationTable table("audio_cd_dialog", {&audioCDRegistrationTable()}, {&registerAudioCDDialogClasses});
    return table;
}

void registerAudioCDDialog() { audioCDDialogRegistrationTable().run(); }

} // namespace lumetra
