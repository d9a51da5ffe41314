#pragma once
// The registration table of the project browser's classes: the browse link and
// the informer.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectBrowserRegistrationTable();
void registerProjectBrowser();

} // namespace lumetra
