/*
 * Declares the table that installs the song mixer link and the call that runs it.
 */
#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& oldImportMixerRegistrationTable();
void registerOldImportMixer();

} // namespace lumetra
