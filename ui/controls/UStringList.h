#pragma once
// The simplest tables: a one-column matrix view of plain texts, with an optional column
// title, optional in-place editing of a row and optional translation of the shown texts;
// its single selection is mirrored in a value that a model follows through the value's
// owner. UStringListWithTranslation sorts by translated texts and maps a chosen row back
// to the text it was made from. UListBox shows every choice of its value in such a list
// and keeps the value and the list's selection in step.

#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class UStringList;

// One row: its stored text and, in a list with translation, the index of its source.
struct UStringListItem {
    CmStr text;
    int32_t source = -1;
};

class UStringListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(UStringListDef, UMatrixDef)
public:
    UStringListDef() = default;
    UStringListDef(std::vector<UStringListItem>* items, bool translate) : items_(items), translate_(translate) {}

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The stored text, also when the list shows translations.
    const char* getRowText(int32_t row) override;
    // A full redraw walks the items once.
    void beginDrawing() override;
    void nextRow() override;
    void endDrawing() override;
    // The editor's committed text becomes the selected row's.
    using UMatrixDef::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    const UStringListItem* itemAt(int32_t row) const;

    std::vector<UStringListItem>* items_ = nullptr; // the list's, not owned
    int32_t cursor_ = -1; // the row a full redraw stands on; -1 outside one
    bool translate_ = false;
};

class UStringList : public UMatrixView {
    LUMETRA_DECLARE_CLASS(UStringList, UMatrixView)
public:
    // Edited in place on a double click (or from the keyboard), on a single click too,
    // and showing translations.
    static constexpr int32_t kEditOnDoubleClick = 0x2000000;
    static constexpr int32_t kEditOnClick = 0x4000000;
    static constexpr int32_t kTranslate = 0x8000000;
    static constexpr int32_t kHeaderHeight = 16;

    UStringList();
    // Shortened to whole rows; a title gives the list a header.
    UStringList(const URect& frame, int32_t style, const char* title);
    ~UStringList() override;

    int32_t getCount() const { return int32_t(items_.size()); }
    // The shared empty text when there is no item.
    const CmStr& getItem(int32_t index) const;
    void setItemText(int32_t index, const char* text);
    void addItem(const char* text);
    void insertItemAt(int32_t index, const char* text);
    // Sorted insertion; with translation sorted by the translations, storing the texts.
    void insertItem(const char* text);
    void removeItem(int32_t index);
    void removeAll();
    void setSelectionOwner(CmObject* owner, int32_t tag);
    int32_t getSelection() const { return selection_->getValue(); }
    UIntValue* getSelectionValue() const { return selection_; }

    void selectRow(int32_t row) override;
    void deselectRow(int32_t row) override;
    void deselectAll() override;

protected:
    // The index at which a text sorts in (after equal texts, but before an equal first).
    int32_t sortedIndex(const char* key) const;
    void rowsChanged(const char* added);
    void widen(const char* text);

    std::vector<UStringListItem> items_;
    UIntValue* selection_;
};

class UStringListWithTranslation : public UStringList {
    LUMETRA_DECLARE_CLASS(UStringListWithTranslation, UStringList)
public:
    UStringListWithTranslation() = default;
    UStringListWithTranslation(const URect& frame, int32_t style, const char* title) : UStringList(frame, style, title)
    {
    }

    // Shows the translation of the text (or the text itself, keeping the source given).
    void addItem(const char* text, bool translate, const char* source);
    // The shown text, or the source of the shown row; null without an item.
    const char* getItemAt(int32_t index, bool shown) const;
    // Also drops the source and renumbers the recorded indexes above it.
    void removeItem(int32_t index);
    void removeAll();

private:
    std::vector<CmStr> sources_;
};

class UListBox : public UControl {
    LUMETRA_DECLARE_CLASS(UListBox, UControl)
public:
    UListBox();
    UListBox(const URect& frame, int32_t style, const char* name, UValue* value);
    ~UListBox() override;

    UStringList* getList() const { return list_; }
    using UControl::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    void rebuild();

    UStringList* list_ = nullptr;
    bool ignoreNext_ = false;
};

void registerStringListClasses();

} // namespace lumetra
