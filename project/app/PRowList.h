#pragma once
// The panels' list of text rows until the toolkit's string list lands: one row per text,
// drawn in the scheme's list colours, rows selected by a click (Shift adds) and moved by
// the arrow keys. Selection changes reach the owner as update(list, kSelectionChanged).

#include "ui/windows/UView.h"

#include <string>
#include <vector>

namespace lumetra {

class PRowList : public UView {
    LUMETRA_DECLARE_CLASS(PRowList, UView)
public:
    static constexpr int32_t kSelectionChanged = 1;

    explicit PRowList(const URect& frame);

    void addRow(const std::string& text);
    void removeRow(int32_t row);
    int32_t countRows() const { return int32_t(rows_.size()); }
    const std::string& getRow(int32_t row) const { return rows_[size_t(row)]; }
    const std::vector<std::string>& getRows() const { return rows_; }

    // The first selected row, -1 when none is.
    int32_t getFirstSelected() const;
    bool isSelected(int32_t row) const;
    // Selects only that row (-1: none).
    void selectRow(int32_t row);
    // The row at a local point, -1 below the last.
    int32_t rowAt(const UPoint& where) const;
    int32_t rowHeight() const;

    void setOwner(CmObject* owner) { owner_ = owner; }

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool wantsFocus() const override { return true; }

private:
    void changed();

    std::vector<std::string> rows_;
    std::vector<bool> selected_;
    CmObject* owner_ = nullptr; // not retained
};

void registerRowListClass();

} // namespace lumetra
