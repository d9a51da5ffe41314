#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

// Audio CD access: the grabber base, the program's grabber over libcdio, the grab stream.
RegistrationTable& audioCDRegistrationTable();
void registerAudioCD();

} // namespace lumetra
