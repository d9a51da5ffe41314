#pragma once
// The registration table of the project window: its controller and the window factories of
// the project's tool windows.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectWindowRegistrationTable();
// Registers the layers below, then the project window's classes and settings defaults.
void registerProjectWindow();

} // namespace lumetra
