#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& fadesRegistrationTable();
// Registers the layers below, then every unit of the curves library.
void registerFades();
} // namespace lumetra
