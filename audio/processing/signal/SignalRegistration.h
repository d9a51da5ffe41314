#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioSignalRegistrationTable();
// Registers the layers below, then the signal processes (convolution, ...).
void registerAudioSignal();
} // namespace lumetra
