/*
 * Picks the control that edits an operand in place and hands this choice to the tokens as their
 * editor maker. The menu selector takes no alignment; the text controls are set to the left on
 * request.
 */
#include "midi/logical/ui/LeOperandEditors.h"

#include "editors/eventframework/TTimeControl.h"
#include "midi/logical/ui/LeMenuSelector.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextEdit.h"

namespace lumetra {

namespace {

CmObject* aligned(UTextDisplay* control, bool alignLeft)
{
    if (alignLeft)
        control->setAlignment(UTextDisplay::kAlignLeft);
    return control;
}

} // namespace

CmObject* leMakeOperandEditor(const URect& frame, LeEditorKind kind, UValue* operand, bool alignLeft)
{
    if (!operand)
        return nullptr;
    switch (kind) {
    case LeEditorKind::menuSelector: return new LeMenuSelector(frame, operand);
    case LeEditorKind::timeControl:
        // An operand that is no time value leaves the switch and gets the text edit below, as the
        // textEdit kind does.
        if (auto* time = dynamic_cast<TTimeValue*>(operand))
            return aligned(new TTimeControl(frame, 0, time, nullptr, 0), alignLeft);
        break;
    case LeEditorKind::textEdit: break;
    }
    return aligned(new UTextEdit(frame, 0, operand, nullptr, 0), alignLeft);
}

void registerLogicalOperandEditors() { leSetEditorMaker(&leMakeOperandEditor); }

} // namespace lumetra
