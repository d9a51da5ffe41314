#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioShapingRegistrationTable();
// Registers the layers below, then the fades and envelope, echo, phase reverse,
// stereo functions, noise gate, merge clipboard and silence detection.
void registerAudioShaping();
} // namespace lumetra
