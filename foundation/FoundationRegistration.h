#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& foundationRegistrationTable();
// Registers every unit of the foundation library; call first thing in main.
void registerFoundation();
} // namespace lumetra
