#pragma once
// "Select From Arrangement List": which of an old song's sixteen arrangement slots to
// import, when several hold tracks. One row a slot: its track and part record counts and
// the names of its parts. One row is selected at a time; OK takes it only when it is a slot
// with tracks, so that a song is never imported as nothing.

#include <array>
#include <cstdint>

#include "project/oldimport/PLumetraSongFilter.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class LumetraArrangeSelectPanel;
class UMatrixView;

using ArrangeSlotStats = std::array<PLumetraSongFilter::SlotStats, PLumetraSongFilter::kSlots>;

class LumetraArrangeSelectList : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(LumetraArrangeSelectList, UMatrixDef)
public:
    static constexpr int32_t kNameCut = 100;

    explicit LumetraArrangeSelectList(const ArrangeSlotStats* stats = nullptr, LumetraArrangeSelectPanel* panel = nullptr)
        : stats_(stats), panel_(panel)
    {
    }
    // The same table view, statistics and panel.
    CmObject* clone() const override;

    // "%d" of the slot's track and part records, the first 100 characters of its names.
    std::string getCellText(int32_t column, int32_t row) const;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // Selects the row alone; false for a negative row or one already selected.
    bool clickRow(int32_t row);
    // A click on a cell is a click on its row.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;

private:
    const ArrangeSlotStats* stats_;     // the reader's
    LumetraArrangeSelectPanel* panel_; // told of a new selection; not counted
};

class LumetraArrangeSelectPanel : public UModalDialog {
    LUMETRA_DECLARE_CLASS(LumetraArrangeSelectPanel, UModalDialog)
public:
    static constexpr int32_t kLeft = 300, kTop = 400, kRight = 910, kBottom = 660;
    static constexpr uint32_t kStyle = 0x400F2;
    static constexpr int32_t kTableFlags = 0xC1A;
    static constexpr int32_t kTableStyle = 16;
    static constexpr int32_t kColumnFlags = 3;
    static constexpr int32_t kTracksWidth = 50, kPartsWidth = 50, kNamesWidth = 500;

    LumetraArrangeSelectPanel() = default;
    // Builds the panel over the statistics, row 0 selected; not shown.
    explicit LumetraArrangeSelectPanel(const ArrangeSlotStats* stats);
    ~LumetraArrangeSelectPanel() override;
    // A window with its server window is not copied (as no dialog is).
    CmObject* clone() const override { return nullptr; }

    // Shows the panel modally over the statistics; the slot chosen, or -1.
    static int32_t run(const ArrangeSlotStats& stats);
    // The selected row once OK accepted the panel; -1 before, after Cancel or with none.
    int32_t getSelection() const;
    // OK (tag 1) accepts and closes, Cancel (tag -1) closes.
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    // OK is enabled only while the selected row is a slot with tracks.
    void selectionChanged();

    UMatrixView* getMatrixView() const { return matrix_; }
    LumetraArrangeSelectList* getList() const { return list_; }
    bool isAccepted() const { return accepted_; }

private:
    int32_t selectedRow() const;

    const ArrangeSlotStats* stats_ = nullptr;
    UMatrixView* matrix_ = nullptr;          // a child
    LumetraArrangeSelectList* list_ = nullptr; // the matrix view's
    bool accepted_ = false;
};

void registerArrangeSelectPanelClasses();

} // namespace lumetra
