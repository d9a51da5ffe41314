#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& engineRegistrationTable();
// Registers the foundation, then every unit of the engine library.
void registerEngine();
} // namespace lumetra
