#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& devicesMidiViewsRegistrationTable();
// Registers the layers below, then the setup view, which MIDI devices make from then on.
void registerDevicesMidiViews();
} // namespace lumetra
