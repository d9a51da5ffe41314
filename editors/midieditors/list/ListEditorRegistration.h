#pragma once
// The registration table of the list editor's library.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& listEditorRegistrationTable();
void registerListEditor();

} // namespace lumetra
