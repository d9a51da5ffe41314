#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& zovHostRegistrationTable();
// Registers the layers below, then the plug-in manager's class and start-up hook.
void registerZovHost();

} // namespace lumetra
