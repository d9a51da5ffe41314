#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& modelRegistrationTable();
// Registers the layers below, then every unit of the model library.
void registerModel();
} // namespace lumetra
