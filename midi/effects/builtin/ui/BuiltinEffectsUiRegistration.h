#pragma once
// The registration table of the built-in effects' keyboards and preset controls.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& builtinEffectsUiRegistrationTable();
void registerBuiltinEffectsUi();

} // namespace lumetra
