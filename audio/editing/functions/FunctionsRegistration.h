#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioEditingFunctionsRegistrationTable();
// Registers the layers below, then the audio events' operations and their start-up hook.
void registerAudioEditingFunctions();
} // namespace lumetra
