#pragma once
// The action history ("Edit History"): one list of the actions a processor can redo (above
// the line) and undo (below it), newest at the top. Moving the line with the mouse or the
// keys undoes or redoes at once, one action per row; OK and Cancel only close the dialog.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"

namespace lumetra {

class GAction;
class GActionProcessor;
class GActionStack;

// Rows 0 … R−1 are the redo stack from its bottom up, rows R … R+U−1 the undo stack from
// its top down. The line lies below the current row c: rows 0 … c are undone.
// It declares no class record of its own, so it reports its base's class name.
class UActionStackDef : public UMatrixDef {
public:
    static constexpr int32_t kDoneColor = 4;
    static constexpr int32_t kUndoneColor = 7;
    static constexpr int32_t kLineColor = 18;
    static constexpr int32_t kLineWidth = 2;

    UActionStackDef() = default;
    // The stacks are the processor's; none is owned. The line starts above the redo stack's
    // bottom, i.e. c = R − 1.
    UActionStackDef(GActionProcessor* processor, GActionStack* undo, GActionStack* redo);

    int32_t getRowCount() const;
    int32_t getCurrentRow() const { return current_; }
    // Null outside the rows.
    GAction* getAction(int32_t row) const;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // Follows the mouse while its button is down, the line snapping to the nearest row edge.
    void track(const UPoint& where);
    // Clamps to −1 … R+U−1 and undoes or redoes until the line stands there; a step that
    // leaves the stacks unchanged (a locked processor) ends the walk, and the line is then
    // read back from the stacks.
    void setCurrentRow(int32_t row);
    // setCurrentRow while the view stands in a window.
    void moveTo(int32_t row);

private:
    void redrawBetween(int32_t oldRow, int32_t newRow);

    int32_t current_ = -1;
    GActionProcessor* processor_ = nullptr;
    GActionStack* undo_ = nullptr;
    GActionStack* redo_ = nullptr;
};

// The history's table: a click moves the line instead of selecting, and the arrows, Home,
// End and the page keys move it by rows.
class UStackView : public UMatrixView {
    LUMETRA_DECLARE_CLASS(UStackView, UMatrixView)
public:
    static constexpr int32_t kStyle = 0x1B;
    static constexpr int32_t kPageRows = 10;

    UStackView() = default;
    UStackView(const URect& frame, int32_t style, UActionStackDef* definition, UColumnList* columns);

    UActionStackDef* getStackDef() const;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
};

class GActionStackView : public UView {
    LUMETRA_DECLARE_CLASS(GActionStackView, UView)
public:
    static constexpr int32_t kWidth = 350;
    static constexpr int32_t kHeight = 320;

    GActionStackView() = default;
    GActionStackView(const URect& frame, GActionProcessor* processor, GActionStack* undo, GActionStack* redo);

    UActionStackDef* getStackDef() const { return definition_; }
    UStackView* getStackView() const { return stackView_; }

private:
    UActionStackDef* definition_ = nullptr; // the stack view's
    UStackView* stackView_ = nullptr;       // a child
};

class GActionStackDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(GActionStackDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x3001;

    GActionStackDialog() = default;
    // While a history dialog exists windows may close during the modal loop.
    GActionStackDialog(GActionProcessor* processor, GActionStack* undo, GActionStack* redo);
    ~GActionStackDialog() override;

    GActionStackView* getStackView() const { return view_; }
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    GActionProcessor* processor_ = nullptr;
    GActionStack* undo_ = nullptr;
    GActionStack* redo_ = nullptr;
    GActionStackView* view_ = nullptr;
    bool ownsSwitch_ = false;
};

void registerActionStackDialogClasses();

} // namespace lumetra
