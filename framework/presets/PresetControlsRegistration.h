#pragma once
// The registration table of the preset value, menu and controls.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& presetControlsRegistrationTable();
// Registers the layers below, then every unit of the preset controls.
void registerPresetControls();

} // namespace lumetra
