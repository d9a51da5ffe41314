#pragma once
// The registration table of the tree model, its informer and its commands.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& treesRegistrationTable();
void registerTrees();

} // namespace lumetra
