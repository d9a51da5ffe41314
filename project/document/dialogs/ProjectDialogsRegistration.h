#pragma once
// The registration table of the project's own dialogs: the project setup dialog and the
// save to a new folder.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectDialogsRegistrationTable();
// Registers the layers below, then the dialogs' classes.
void registerProjectDialogs();

} // namespace lumetra
