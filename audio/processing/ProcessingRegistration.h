#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioProcessingRegistrationTable();
// Registers the layers below, then the offline work classes.
void registerAudioProcessing();
} // namespace lumetra
