#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& playbackRegistrationTable();
// Registers the layers below, then every unit of the playback event library.
void registerPlayback();
} // namespace lumetra
