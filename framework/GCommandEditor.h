#pragma once
// The key command editor dialog ("Key Commands"): the editor panel in a frame above a row
// of buttons, OK (which writes the key commands file), "Reset All", "Show Macros" (while
// macros are switched on: the macro editor below the lists) and "Search". Every
// change reaches the command manager at once; closing other than by OK leaves the file.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class GCommandEditorView;
class GCommandManager;
class GMacroCommandView;
class UControl;
class UFrame;

class GCommandEditor : public UModalDialog {
    LUMETRA_DECLARE_CLASS(GCommandEditor, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x3001;
    static constexpr int32_t kWidth = 540;
    static constexpr int32_t kHeight = 330;
    static constexpr int32_t kTagResetAll = 1000;
    static constexpr int32_t kTagShowMacros = 1001;
    static constexpr int32_t kTagSearch = 1002;
    // The window style that moves the button row left by the scroll bar width.
    static constexpr uint32_t kGrowBoxFlag = 0x800;

    GCommandEditor() = default;
    explicit GCommandEditor(GCommandManager& manager);
    // Releases the macro panel when it is not in the dialog.
    ~GCommandEditor() override;

    // Shows or hides the macro panel below the editor frame (macros switched on only);
    // the dialog and its minimum size grow and shrink by the panel.
    void showMacros(bool show);
    bool areMacrosShown() const;
    UFrame* getMacroPanel() const { return macroPanel_; }
    GMacroCommandView* getMacroView() const { return macroView_; }
    // Hides the macro panel, then closes as every modal dialog does.
    void close() override;

    GCommandEditorView* getEditorView() const { return view_; }
    UFrame* getEditorFrame() const { return frame_; }
    // The dialog's buttons by tag (1, 1000 … 1002); null when absent.
    UControl* getButton(int32_t tag) const;

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    // Runs the search dialog and selects its chosen command in the panel.
    void runSearch();

private:
    GCommandManager* manager_ = nullptr;
    UFrame* frame_ = nullptr;
    GCommandEditorView* view_ = nullptr;
    UControl* buttons_[4] = {};
    UFrame* macroPanel_ = nullptr;
    GMacroCommandView* macroView_ = nullptr;
};

void registerCommandEditorClass();

} // namespace lumetra
