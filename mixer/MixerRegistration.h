#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& mixerRegistrationTable();
// Registers the layers below, then the mixer model (channels, devices, groups) and the
// mixer's value classes.
void registerMixer();

} // namespace lumetra
