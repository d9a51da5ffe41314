#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioTracksRegistrationTable();
// Registers the layers below, then every unit of the audio tracks library.
void registerAudioTracks();
} // namespace lumetra
