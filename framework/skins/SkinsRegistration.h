#pragma once
// The registration table of the skin preference page.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& skinsRegistrationTable();
void registerSkins();

} // namespace lumetra
