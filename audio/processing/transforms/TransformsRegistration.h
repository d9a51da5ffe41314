#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioTransformsRegistrationTable();
// Registers the foundation, then the window table's class.
void registerAudioTransforms();
} // namespace lumetra
