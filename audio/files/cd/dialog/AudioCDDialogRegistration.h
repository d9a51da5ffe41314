#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

// The audio CD import dialog and its lists.
RegistrationTable& audioCDDialogRegistrationTable();
void registerAudioCDDialog();

} // namespace lumetra
