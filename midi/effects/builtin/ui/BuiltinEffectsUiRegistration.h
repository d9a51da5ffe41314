#pragma once
// The registration table of the built-in effects' keyboards.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& builtinEffectsUiRegistrationTable();

} // namespace lumetra
