#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& skinRegistrationTable();
void registerSkin();

} // namespace lumetra
