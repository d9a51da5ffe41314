#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& audioEditingRegistrationTable();
// Registers the layers below, then the audio commands of the editing layer.
void registerAudioEditing();
} // namespace lumetra
