#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioEditingViewsRegistrationTable();
// Registers the layers below, then the views of audio editing.
void registerAudioEditingViews();
} // namespace lumetra
