#pragma once
// The score editor window's classes and its start-up hook.

#include "foundation/object/Registration.h"

namespace lumetra {

RegistrationTable& scoreEditorRegistrationTable();
void registerScoreEditor();

void registerScoreEditorClasses();
void registerScoreEditorHook();
void registerScoreFrameClasses();
void registerScoreViewClasses();

} // namespace lumetra
