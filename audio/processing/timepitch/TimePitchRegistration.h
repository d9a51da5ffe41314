#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioTimePitchRegistrationTable();
// Registers the layers below, then the time and pitch library's hooks, time stretch and pitch
// shift.
void registerAudioTimePitch();
} // namespace lumetra
