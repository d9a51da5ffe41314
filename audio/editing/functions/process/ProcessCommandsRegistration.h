#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& audioEditingProcessRegistrationTable();
// Registers the layers below, then installs the process commands as the dispatcher's handler.
void registerAudioEditingProcess();

} // namespace lumetra
