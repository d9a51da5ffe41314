#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioEventImageRegistrationTable();
// Registers the layers below, then the audio event image, which audio rows then draw with.
void registerAudioEventImage();
} // namespace lumetra
