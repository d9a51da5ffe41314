#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioRegistrationTable();
// Registers the layers below, then every unit of the audio library.
void registerAudio();
} // namespace lumetra
