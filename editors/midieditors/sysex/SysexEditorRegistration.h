#pragma once
// The registration table of the system-exclusive editor's library.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& sysexEditorRegistrationTable();
void registerSysexEditor();

} // namespace lumetra
