#pragma once
// The editor of an audio operator's processor, shown in the operator's editor window. The
// window drives the editor: the opener here sizes and opens it, the window gives it idle
// time and closes it once. The pane only shows the surface the editor draws into and hands
// it the mouse, every call into the processor guarded.

#include <cstdint>

#include "include/zov2/zov2.h"
#include "ui/windows/UView.h"
#include "zovhost/plugins/ZovHostSurface.h"

namespace lumetra {

class AOperator;
class UBitmap;

class AOpEditorPane : public UView {
    LUMETRA_DECLARE_CLASS(AOpEditorPane, UView)
public:
    // Where a new editor window opens.
    static constexpr int32_t kLeft = 80;
    static constexpr int32_t kTop = 80;
    static constexpr uint32_t kWindowStyle = 0xD2 | 0x100;

    AOpEditorPane() = default;
    explicit AOpEditorPane(ZovEffectRecord* processor);
    ~AOpEditorPane() override;

    // Sizes the surface by the editor's rectangle (before and after opening) and opens the
    // editor on it; an editor without a size once open is closed again (false).
    bool openEditor();
    ZovHostSurface& getSurface() { return surface_; }

    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    void draw(const URect& update) override;
    bool onMouseDown(const UPoint& where) override;
    // What the editor drew since the last pass is drawn again.
    bool onIdle() override;

private:
    bool call(int32_t opcode, int32_t index, intptr_t value, void* ptr);
    bool editorSize(int32_t& width, int32_t& height);

    ZovEffectRecord* processor_ = nullptr; // not owned
    ZovHostSurface surface_;
    UBitmap* shown_ = nullptr;
};

// The operator's editor in a new operator editor window, shown; null when the processor's
// editor does not open.
UView* openOperatorEditor(AOperator& op);
// The operator goes: its editor window closes.
void closeOperatorEditor(UView* editor);
// Installs both as the operators' editor hooks.
void installOperatorEditors();
void registerOperatorEditorPaneClass();

} // namespace lumetra
