#pragma once
// The registration table of the generic application, its recent documents, its start-up
// dialog and the maximum-undo value.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& applicationFrameworkRegistrationTable();
void registerApplicationFramework();

} // namespace lumetra
