#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioHitpointsRegistrationTable();
// Registers the layers below, then the running mean, the wavelet filter and the detection.
void registerAudioHitpoints();
} // namespace lumetra
