/*
 * Runs a processor's editor inside a document window by sending it idle and close opcodes through
 * the processor's dispatcher. The window and its operator point at each other without owning one
 * another, so close() and the destructor both cut that link after telling the editor to close.
 */
#include "mixer/ui/AOpEditor.h"

#include "devices/audio/AOperator.h"
#include "foundation/object/FClass.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

AOpEditor::AOpEditor(const URect& frame, uint32_t style, const char* name, ZovEffectRecord* processor)
    : UDocWindow(frame, style, name), processor_(processor)
{
}

AOpEditor::~AOpEditor()
{
    closeEditor();
    leaveOperator();
}

void AOpEditor::showFor(AOperator* op)
{
    op_ = op;
    if (op_)
        op_->setEditor(this);
    enableIdle(true);
    show();
}

void AOpEditor::leaveOperator()
{
    enableIdle(false);
    // The operator may have been given another editor since, and that one must stay in place.
    if (op_ && op_->getEditor() == this)
        op_->setEditor(nullptr);
    op_ = nullptr;
}

void AOpEditor::setProcessor(ZovEffectRecord* processor)
{
    processor_ = processor;
    closed_ = false;
}

void AOpEditor::dispatch(int32_t opcode)
{
    if (!processor_ || !processor_->dispatcher)
        return;
    try {
        processor_->dispatcher(processor_, opcode, 0, 0, nullptr, 0.0F);
    } catch (...) {
        // The editor's fault stays the editor's: the window goes on as if it had answered.
    }
}

void AOpEditor::closeEditor()
{
    if (closed_)
        return;
    // Set before the call, so that a close arriving while the editor handles this one, or the
    // destructor later, sends nothing more.
    closed_ = true;
    dispatch(effEditClose);
}

bool AOpEditor::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey != UKeyCode::kReturn)
        return false;
    requestClose();
    return true;
}

bool AOpEditor::onIdle()
{
    if (!closed_)
        dispatch(effEditIdle);
    return true;
}

void AOpEditor::close()
{
    closeEditor();
    leaveOperator();
    UWindow::close();
}

void registerOperatorEditorClass()
{
    registerClass<AOpEditor>(UDocWindow::classRecord(), &createDefaultInstance<AOpEditor>);
}

} // namespace lumetra
