#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioProcessingViewsRegistrationTable();
// Registers the layers below, then what the offline processes need of the engine and the
// windows: the engine's stream player for previews.
void registerAudioProcessingViews();
} // namespace lumetra
