#pragma once
// The registration table of the project window's models: the track list and its rows.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectModelRegistrationTable();
// Registers the layers below, then the track list classes (and installs the track list
// factory every new root uses).
void registerProjectModel();

} // namespace lumetra
