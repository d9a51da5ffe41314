#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioTonesRegistrationTable();
// Registers the layers below, then the chord namer and the tone generator.
void registerAudioTones();
} // namespace lumetra
