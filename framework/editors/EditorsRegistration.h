#pragma once
// The registration table of the editor framework: viewers, manipulators, tools, edit
// units and controllers, tool buttons and drop feedback.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& editorsRegistrationTable();
void registerEditors();

} // namespace lumetra
