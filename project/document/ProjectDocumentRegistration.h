#pragma once
// The registration table of the project document: its setup, version record, drum map
// pool and the document class.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& projectDocumentRegistrationTable();
// Registers the layers below, then the project document's classes.
void registerProjectDocument();

} // namespace lumetra
