#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& windowsRegistrationTable();
// Registers the foundation, then the view and window classes.
void registerWindows();
} // namespace lumetra
