#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& audioEditingOpenersRegistrationTable();
// Registers the layers below, then fills the dispatcher's entries of the window openers.
void registerAudioEditingOpeners();

} // namespace lumetra
