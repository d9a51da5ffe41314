#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& windowsRegistrationTable();
// Registers the drawing layer and those below it, then the view and window classes.
void registerWindows();
} // namespace lumetra
