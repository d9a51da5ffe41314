#pragma once
#include "foundation/object/Registration.h"

namespace lumetra {
RegistrationTable& textEditorRegistrationTable();
// Registers the layers below, then the text editor's window, view and buffer.
void registerTextEditor();
} // namespace lumetra
