#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& fadeEditorsRegistrationTable();
// Registers the layers below, then the fade curve views and the fade editor dialog.
void registerFadeEditors();
} // namespace lumetra
