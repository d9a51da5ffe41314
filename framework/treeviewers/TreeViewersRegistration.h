#pragma once
// The registration table of the tree viewers: the tree selection and the viewer classes.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& treeViewersRegistrationTable();
void registerTreeViewers();

} // namespace lumetra
