#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioTimePitchRegistrationTable();
// Registers the layers below, then the time and pitch library's hooks and the time stretch
// process.
void registerAudioTimePitch();
} // namespace lumetra
