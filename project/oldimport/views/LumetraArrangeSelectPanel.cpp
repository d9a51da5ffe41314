/*
 * Lets the user pick one arrangement slot of an old song in a modal dialog. The static run builds
 * the panel over statistics it only borrows, and the panel creates a table whose cells
 * LumetraArrangeSelectList fills from those same statistics. A click passes from editCell to
 * clickRow, which changes the selection in the matrix view and then has the panel set the OK
 * button again. The matrix view holds the selection itself, so the panel asks it for the row each
 * time and stores only whether OK was accepted.
 */
#include "project/oldimport/views/LumetraArrangeSelectPanel.h"

#include <cstdio>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {
UTranslatedString titleText{"Select From Arrangement List"};
UTranslatedString tracksText{"Tracks"};
UTranslatedString partsText{"Parts"};
UTranslatedString namesText{"Names of first Tracks"};
} // namespace

// ---------------------------------------------------------------- the slots' table

CmObject* LumetraArrangeSelectList::clone() const
{
    auto* copy = new LumetraArrangeSelectList(stats_, panel_);
    // The constructor does not take view_, so it is carried over by hand; with a null view the
    // copy's clickRow would refuse every row.
    copy->view_ = view_;
    return copy;
}

std::string LumetraArrangeSelectList::getCellText(int32_t column, int32_t row) const
{
    // A default-built list has no statistics, so it yields empty text for every cell, as do row -1
    // and row 16 of sixteen.
    if (!stats_ || row < 0 || row >= int32_t(stats_->size()))
        return std::string();
    const PLumetraSongFilter::SlotStats& slot = (*stats_)[size_t(row)];
    // The longest 32-bit "%d" is "-2147483648", 11 characters and a terminator, so 16 bytes are
    // enough.
    char text[16];
    switch (column) {
    case 0:
        std::snprintf(text, sizeof text, "%d", slot.tracks);
        return text;
    case 1:
        std::snprintf(text, sizeof text, "%d", slot.parts);
        return text;
    case 2:
        return slot.names.substr(0, kNameCut);
    default:
        return std::string();
    }
}

bool LumetraArrangeSelectList::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    const std::string text = getCellText(column, row);
    if (port && !text.empty())
        port->drawTextInRect(text.c_str(), cell, 1, 3);
    return true;
}

bool LumetraArrangeSelectList::clickRow(int32_t row)
{
    if (row < 0 || !view_ || row >= view_->getRowCount() || view_->isRowSelected(row))
        return false;
    // The old row goes first so that one row stays selected, and the panel is told last because
    // selectionChanged reads the new row back from the matrix view.
    view_->deselectAll();
    view_->selectRow(row);
    if (panel_)
        panel_->selectionChanged();
    return true;
}

bool LumetraArrangeSelectList::editCell(const URect&, int32_t, int32_t row, bool) { return clickRow(row); }

// ---------------------------------------------------------------- the panel

LumetraArrangeSelectPanel::LumetraArrangeSelectPanel(const ArrangeSlotStats* stats)
    : UModalDialog(URect(kLeft, kTop, kRight, kBottom), kStyle, ""), stats_(stats)
{
    setName(titleText.getText());
    UScheme standard;
    // Without a scheme of its own the dialog takes its metrics from the local standard one, which
    // lives only as long as this constructor.
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t metric = scheme->getMetric(SchemeMetric::kMargin);
    // Six margins at the bottom stay free of the table. With a margin of 8 the 610 by 260 dialog
    // gives 610 by 212, and the inset then makes it (8, 8, 602, 204).
    URect table(0, 0, getWidth(), getHeight() - 6 * metric);
    table.inset(metric);
    auto* columns = new UColumnList(kColumnFlags);
    columns->addColumn(kTracksWidth, tracksText.getText(), -1, 0);
    columns->addColumn(kPartsWidth, partsText.getText(), -1, 0);
    columns->addColumn(kNamesWidth, namesText.getText(), -1, 0);
    list_ = new LumetraArrangeSelectList(stats, this);
    matrix_ = new UMatrixView(table, kTableFlags, list_, columns, kTableStyle);
    matrix_->setRowHeight(scheme->getMetric(SchemeMetric::kListRowHeight));
    matrix_->setRowCount(PLumetraSongFilter::kSlots);
    matrix_->selectRow(0);
    matrix_->setSizeMode(int16_t(kSizeModeMask));
    addChild(matrix_);
    addOkCancelButtons();
    // Comes last because it needs both the selected row and the default button; row 0 may be a
    // slot without tracks, and OK must then start disabled.
    selectionChanged();
}

LumetraArrangeSelectPanel::~LumetraArrangeSelectPanel() = default;

int32_t LumetraArrangeSelectPanel::run(const ArrangeSlotStats& stats)
{
    auto* panel = new LumetraArrangeSelectPanel(&stats);
    panel->show();
    panel->runModal();
    // Read before the release, since the answer comes from the panel's accepted_ and from its
    // matrix view.
    const int32_t chosen = panel->getSelection();
    panel->release();
    return chosen;
}

int32_t LumetraArrangeSelectPanel::selectedRow() const
{
    // A default-built panel has no matrix view; the loop then ends at once and the answer is -1.
    for (int32_t row = 0; matrix_ && row < PLumetraSongFilter::kSlots; ++row)
        if (matrix_->isRowSelected(row))
            return row;
    return -1;
}

int32_t LumetraArrangeSelectPanel::getSelection() const { return accepted_ ? selectedRow() : -1; }

void LumetraArrangeSelectPanel::selectionChanged()
{
    const int32_t row = selectedRow();
    // The tests run in this order so that the array is indexed only with a row from 0 to kSlots -
    // 1.
    const bool candidate = stats_ && row >= 0 && (*stats_)[size_t(row)].tracks > 0;
    if (UControl* ok = getDefaultButton())
        ok->setEnabled(candidate);
}

void LumetraArrangeSelectPanel::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getValue() == 0)
        return UModalDialog::update(sender, hint);
    if (value->getTag() == kOkTag) {
        // Return presses OK even while it is disabled: only a slot with tracks is taken.
        const int32_t row = selectedRow();
        if (!stats_ || row < 0 || (*stats_)[size_t(row)].tracks <= 0)
            return;
        accepted_ = true;
        close();
    } else if (value->getTag() == kCancelTag) {
        accepted_ = false;
        close();
    }
}

void registerArrangeSelectPanelClasses()
{
    registerClass<LumetraArrangeSelectList>(UMatrixDef::classRecord(), &createDefaultInstance<LumetraArrangeSelectList>);
    registerClass<LumetraArrangeSelectPanel>(UModalDialog::classRecord(),
                                             &createDefaultInstance<LumetraArrangeSelectPanel>);
    PLumetraSongFilter::setSlotChooser(&LumetraArrangeSelectPanel::run);
}

} // namespace lumetra
