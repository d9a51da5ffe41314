#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& videoRegistrationTable();
// Registers the layers below, then the video frame cache with its preference.
void registerVideo();

} // namespace lumetra
