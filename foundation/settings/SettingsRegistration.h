#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& settingsRegistrationTable();
// Registers the layers below, then every unit of the settings library, and opens the
// store to the layers below it.
void registerSettings();
} // namespace lumetra
