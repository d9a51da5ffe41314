/*
 * Builds the dialog's registration table once, on the first call, naming the audio CD and time
 * view tables it depends on, and runs it when the program registers the dialog.
 */
#include "audio/files/cd/dialog/AudioCDDialogRegistration.h"

#include "audio/files/cd/AudioCDRegistration.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "audio/files/cd/dialog/PCDPlayControls.h"
#include "editors/timeview/TimeViewRegistration.h"

namespace lumetra {

RegistrationTable& audioCDDialogRegistrationTable()
{
    static RegistrationTable table("audio_cd_dialog", {&audioCDRegistrationTable(), &timeViewRegistrationTable()}, {&registerAudioCDDialogClasses, &registerCDPlayControlsClasses});
    return table;
}

void registerAudioCDDialog() { audioCDDialogRegistrationTable().run(); }

} // namespace lumetra
