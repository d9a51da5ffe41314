#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& skinRegistrationTable();
void registerSkin();
// The control class "ExpansionBox" (UIExpansionBoxFactory.cpp); the table registers it.
void registerExpansionBoxControlClass();

} // namespace lumetra
