#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioClipsRegistrationTable();
// Registers the layers below, then the audio clips, their accessor and hitpoints.
void registerAudioClips();
} // namespace lumetra
