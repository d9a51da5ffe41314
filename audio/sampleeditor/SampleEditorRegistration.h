#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& sampleEditorRegistrationTable();
// Registers the layers below, then the sample editor.
void registerSampleEditor();
} // namespace lumetra
