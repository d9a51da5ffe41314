#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioImagesRegistrationTable();
// Registers the layers below, then the waveform image model.
void registerAudioImages();
} // namespace lumetra
