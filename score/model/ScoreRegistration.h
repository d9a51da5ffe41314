#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& scoreRegistrationTable();
// Registers the layers below, then every unit of the score library.
void registerScore();
} // namespace lumetra
