#pragma once
// The macro editor: the panel that the key command editor shows below its lists. It lists
// the macros (the commands of the category "Macro"), creates, renames in place and deletes
// them, and lists the selected macro's commands, to which the command selected in the
// editor can be added and from which commands can be removed. Every change reaches the
// command manager at once.

#include <cstdint>

#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class GCommand;
class GCommandCategory;
class GCommandEditorView;
class GCommandManager;
class GMacroCommand;
class UControl;
class UMatrixView;

// Row i is the i-th macro.
class GMacroCommandListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(GMacroCommandListDef, UMatrixDef)
public:
    static constexpr int32_t kEditTag = 1000;

    GMacroCommandListDef() = default;
    GMacroCommandListDef(GCommandManager* manager, GCommandEditorView* editor);
    ~GMacroCommandListDef() override;

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // Column 0 of a macro's row: a text edit on its display name over the cell (on a double
    // click unless forced).
    bool editCell(const URect& cell, int32_t column, int32_t row, bool forced) override;
    // The edit's text renames the macro at the view's current row; a change the manager
    // reports looks the category up again.
    using UMatrixDef::update;
    void update(CmObject* sender, int32_t hint) override;
    // The view's row count becomes the number of macros.
    bool initDefaults() override;

    GCommandCategory* getCategory() const { return category_; }
    void findCategory();
    GCommand* getMacroAt(int32_t row) const;
    // The macro at the view's first selected row; null when none is.
    GMacroCommand* getSelectedMacro() const;

private:
    GCommandManager* manager_ = nullptr;
    GCommandEditorView* editor_ = nullptr;
    GCommandCategory* category_ = nullptr;
};

// Row i is the i-th command of the selected macro. It declares no class record of its own,
// so it reports its base's class name.
class GMacroContentDef : public UMatrixDef {
public:
    explicit GMacroContentDef(GMacroCommandListDef* macros);
    // Stops following the macro list view and releases it.
    ~GMacroContentDef() override;

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // The macro list's selection changed.
    using UMatrixDef::update;
    void update(CmObject* sender, int32_t hint) override;
    bool initDefaults() override;
    // Follows the macro list view (retained).
    void follow(UMatrixView* macroView);

private:
    GMacroCommandListDef* macros_;
    UMatrixView* followed_ = nullptr;
};

class GMacroCommandView : public UView {
    LUMETRA_DECLARE_CLASS(GMacroCommandView, UView)
public:
    static constexpr int32_t kTagNew = 1000;
    static constexpr int32_t kTagDelete = 1001;
    static constexpr int32_t kTagAdd = 1002;
    static constexpr int32_t kTagRemove = 1003;
    static constexpr int32_t kListStyle = 0x701A;
    static constexpr const char* kNewName = "New Command";

    GMacroCommandView() = default;
    GMacroCommandView(const URect& frame, GCommandEditorView* editor);
    ~GMacroCommandView() override;

    // The panel's height for the scheme: four button heights and three gaps.
    static int32_t panelHeight();

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    UMatrixView* getMacroList() const { return macroView_; }
    UMatrixView* getContentList() const { return contentView_; }
    GMacroCommandListDef* getListDef() const { return listDef_; }
    UControl* getButton(int32_t tag) const;

private:
    void newMacro();
    void deleteMacro();
    void addCommand();
    void removeCommand();
    void contentChanged(int32_t select);

    GCommandManager* manager_ = nullptr;
    GCommandEditorView* editor_ = nullptr;
    UMatrixView* macroView_ = nullptr;
    UMatrixView* contentView_ = nullptr;
    GMacroCommandListDef* listDef_ = nullptr; // the macro view's
    GMacroContentDef* contentDef_ = nullptr;  // the content view's
    UControl* buttons_[4] = {};
};

void registerMacroCommandViewClasses();

} // namespace lumetra
