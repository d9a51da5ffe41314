#pragma once
// A remote's page in the "Device Setup" dialog. PCommandListView lists the remote's
// command buttons with the category and command each runs; a click on a category or
// command cell pops up the choices, and the choice is stored in the settings at once.
// PRemoteContainerView stacks a MIDI remote's port page above its command list, hands the
// dialog's "Apply" to both and their changes to the dialog.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/URowColumn.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PCommandDesc;
class PRemote;
class UDrawPort;
class UMatrixView;
class UMenu;

class PCommandListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PCommandListDef, UMatrixDef)
public:
    static constexpr int32_t kButtonColumn = 0;
    static constexpr int32_t kCategoryColumn = 1;
    static constexpr int32_t kCommandColumn = 2;
    static constexpr int32_t kTextInset = 3;

    PCommandListDef() = default;
    explicit PCommandListDef(PRemote* remote) : remote_(remote) {}

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click on a cell: the category or command menu pops up at the cell.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The button's name.
    const char* getRowText(int32_t row) override;

    // The texts the row's cells show ("" for nothing).
    CmStr getCellText(int32_t column, int32_t row) const;
    // The stored assignment of the row's button, or null (not counted).
    PCommandDesc* getAssignment(int32_t row) const;
    // The menus the cells pop up: the caller releases them. Null where the cell has none.
    UMenu* makeCategoryMenu(int32_t row) const;
    UMenu* makeCommandMenu(int32_t row) const;
    // A choice of those menus by entry index (-1: dismissed), then the row redraws.
    void chooseCategory(int32_t row, int32_t index);
    void chooseCommand(int32_t row, int32_t index);

private:
    const char* buttonName(int32_t row) const;
    void announceChange() const;

    PRemote* remote_ = nullptr; // not owned
};

class PCommandListView : public UView {
    LUMETRA_DECLARE_CLASS(PCommandListView, UView)
public:
    static constexpr int32_t kWidth = 280;
    static constexpr int32_t kHeight = 250;
    static constexpr int32_t kHeaderHeight = 16;

    PCommandListView() : PCommandListView(nullptr) {}
    explicit PCommandListView(PRemote* remote);

    UMatrixView* getTable() const { return table_; }
    PCommandListDef* getDefinition() const { return definition_; }
    // "Apply" is answered: every choice is stored as it is made.
    bool handleMessage(FMessage* message) override;
    using UView::update;
    void update(CmObject*, int32_t) override {}

private:
    UMatrixView* table_ = nullptr;         // the only child
    PCommandListDef* definition_ = nullptr; // owned by the table
};

class PRemoteContainerView : public URowColumn {
    LUMETRA_DECLARE_CLASS(PRemoteContainerView, URowColumn)
public:
    PRemoteContainerView() = default;
    PRemoteContainerView(const URect& frame, int32_t orientation) : URowColumn(frame, orientation) {}
    ~PRemoteContainerView() override;

    // The child's changes reach whoever depends on the container.
    bool addChild(UView* view) override;
    using URowColumn::update;
    void update(CmObject* sender, int32_t hint) override;
    // "Apply" goes to every child in order.
    bool handleMessage(FMessage* message) override;
};

// What the remotes' tables do in a cell: its text drawn left-aligned and inset; a menu
// popped up at its top left corner, answering the chosen entry's index or -1.
void drawTableCellText(UDrawPort* port, const CmStr& text, const URect& cell);
int32_t popUpAtTableCell(const UMatrixView* table, UMenu* menu, const URect& cell);

// The setup pages of the remotes (kind 101).
void installRemotePageMakers();
void registerCommandListClasses();

} // namespace lumetra
