#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& fadeModelsRegistrationTable();
// Registers the layers below, then the fades, the crossfades and the completion queue.
void registerFadeModels();
} // namespace lumetra
