#pragma once
// The document window that hosts the editor of a native operator's processor: while it
// lives it gives the editor its idle time, and it tells the editor to close exactly once,
// when the window closes or, failing that, when it goes. Return closes the window. A
// processor whose dispatcher throws does not keep the window from idling, closing or going.
#include "include/zov2/zov2.h"
#include "ui/windows/UDocWindow.h"

#include <cstdint>

namespace lumetra {

class AOperator;

class AOpEditor : public UDocWindow {
    LUMETRA_DECLARE_CLASS(AOpEditor, UDocWindow)
public:
    // The class factory's window: no processor until the opener gives it one.
    AOpEditor() = default;
    AOpEditor(const URect& frame, uint32_t style, const char* name, ZovEffectRecord* processor);
    ~AOpEditor() override;

    bool onKeyDown(const UKeyCode& key) override;
    bool onIdle() override;
    void close() override;

    // Before the window is shown: the processor (not owned) and a cleared closed flag.
    void setProcessor(ZovEffectRecord* processor);
    ZovEffectRecord* getProcessor() const { return processor_; }
    bool isEditorClosed() const { return closed_; }
    // The operator whose editor the window is (not owned): the window is its editor pane
    // until it closes or goes, and it takes the idle passes meanwhile.
    void showFor(AOperator* op);
    AOperator* getOperator() const { return op_; }

private:
    // The dispatcher's call, whatever it throws.
    void dispatch(int32_t opcode);
    void closeEditor();
    void leaveOperator();

    ZovEffectRecord* processor_ = nullptr; // not owned
    AOperator* op_ = nullptr;              // not owned
    bool closed_ = false;
};

void registerOperatorEditorClass();

} // namespace lumetra
