#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioProcessingViewsRegistrationTable();
// Registers the layers below, then what the offline processes need of the engine and the
// windows: the engine's stream player for previews, the process dialog's window and the
// setup views.
void registerAudioProcessingViews();
} // namespace lumetra
