#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& videoRegistrationTable();
// Registers the layers below, then the frame cache and the video track's row with their
// preferences.
void registerVideo();

} // namespace lumetra
