#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& midiEffectsBuiltinRegistrationTable();
// The timed and chord effects of the slots' menus, after the effect framework.
void registerMidiEffectsBuiltin();

} // namespace lumetra
