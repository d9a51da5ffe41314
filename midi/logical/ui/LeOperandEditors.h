#pragma once
// The controls that edit a token's operand in place: a text edit, a time field for times,
// and the menu selector for choices. Registering the logical editor's controls makes them
// the tokens' editor maker.

#include "midi/logical/LeConditions.h"

namespace lumetra {

// A new control (one reference, the caller's) of the kind over the operand. A time field
// shows time values only: any other operand gets a text edit.
CmObject* leMakeOperandEditor(const URect& frame, LeEditorKind kind, UValue* operand, bool alignLeft);

void registerLogicalOperandEditors();

} // namespace lumetra
