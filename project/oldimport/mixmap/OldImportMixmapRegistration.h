/*
 * Gives access to the mixer map registration table and runs it.
 */
#pragma once

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& oldImportMixmapRegistrationTable();
void registerOldImportMixmap();

} // namespace lumetra
