#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& presetsRegistrationTable();
// Registers the layers below, then every unit of the presets library.
void registerPresets();
} // namespace lumetra
