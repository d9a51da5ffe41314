#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioProcessesRegistrationTable();
// Registers the layers below, then gain, silence, reverse, normalize and DC offset removal.
void registerAudioProcesses();
} // namespace lumetra
