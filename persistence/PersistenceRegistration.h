#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& persistenceRegistrationTable();
// Registers the foundation, then every unit of the persistence library.
void registerPersistence();
} // namespace lumetra
