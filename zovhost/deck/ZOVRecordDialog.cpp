/*
 * Lets the user edit the record channels' names in a modal table. The dialog copies the names from
 * the device when it is built, and the table definition draws rows and opens editors from those
 * copies. An open editor's text lives in a value the dialog owns and tags; its changes arrive in
 * update, which writes them to the copy of the row being edited. The dialog tracks one such value
 * at a time, so beginEdit must run for a new editor before its changes count.
 */
#include "zovhost/deck/ZOVRecordDialog.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "zovhost/deck/PAudioDevice.h"

namespace lumetra {

namespace {
UTranslatedString titleText{"Setup Record Files"};
UTranslatedString columnText{"File Name"};
constexpr int32_t kMatrixStyle = 16;
constexpr int32_t kMatrixFlags = 0x20C1A;
constexpr int32_t kTextInset = 3;
} // namespace

// ---------------------------------------------------------------- the names' table

bool RecordNameMatrixDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    const char* name = dialog_ ? dialog_->getRecordName(row) : nullptr;
    if (port && column == 0 && name)
        port->drawTextInRect(name, cell, 1, kTextInset);
    return true;
}

bool RecordNameMatrixDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    return createCellEditor(cell, column, row);
}

bool RecordNameMatrixDef::createCellEditor(const URect& cell, int32_t column, int32_t row)
{
    // The name array covers all 96 channels, but only the rows shown can be edited: with 8
    // channels, row 10 has a name and is still refused.
    if (!dialog_ || column != 0 || !dialog_->getRecordName(row) || row >= dialog_->getRowCount() || !view_)
        return false;
    auto* value = new UStringValue(dialog_->getRecordName(row));
    // The dialog takes the new value over here and releases it later; the edit control itself goes
    // to the view below.
    dialog_->beginEdit(row, value);
    auto* edit = new UTextEdit(cell, 0, value, nullptr, 0);
    if (UScheme* scheme = view_->getScheme()) {
        edit->setFont(scheme->getFont(SchemeFont::kListFont));
        edit->setTextBrush(scheme->getBrush(SchemeElement::kListFore));
    }
    dialog_->editor_ = edit;
    view_->setCellEditor(edit);
    return true;
}

const char* RecordNameMatrixDef::getRowText(int32_t row) { return dialog_ ? dialog_->getRecordName(row) : nullptr; }

// ---------------------------------------------------------------- the dialog

ZOVRecordDialog::ZOVRecordDialog() : UModalDialog(URect(200, 200, 450, 520), kStyle, titleText.getText()) {}

ZOVRecordDialog::ZOVRecordDialog(PAudioDevice* device)
    : UModalDialog(URect(200, 200, 450, 520), kStyle, titleText.getText()), device_(device)
{
    for (int32_t i = 0; i < kChannels; ++i)
        names_[i] = device_ ? device_->getChannelName(i) : "Undefined";
    // The count is held to the name array's size, so 128 channels give 96 rows and a negative
    // count gives none.
    rows_ = device_ ? std::clamp(device_->getChannelCount(), 0, int32_t(kChannels)) : 0;

    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t button = scheme->getMetric(SchemeMetric::kButtonHeight);
    auto* columns = new UColumnList;
    columns->addColumn(kColumnWidth, columnText.getText(), kColumnWidth, 0);
    // The list leaves one margin above the button row and one below it: at height 320, margin 8
    // and button height 20 it ends at 320 - 20 - 16 = 284.
    const URect list(m, m, getWidth() - m, getHeight() - button - 2 * m);
    matrix_ = new UMatrixView(list, kMatrixFlags, new RecordNameMatrixDef(this), columns, kMatrixStyle);
    matrix_->setRowHeight(scheme->getMetric(SchemeMetric::kListRowHeight));
    matrix_->setRowCount(rows_);
    matrix_->setSizeMode(int16_t(kSizeModeMask));
    addChild(matrix_);
    addOkCancelButtons();
}

ZOVRecordDialog::~ZOVRecordDialog()
{
    // The owner is cleared first, because another holder may keep the value alive after this
    // release and it must not report to a destroyed dialog.
    if (editorValue_) {
        editorValue_->setOwner(nullptr, 0);
        editorValue_->release();
    }
}

const char* ZOVRecordDialog::getRecordName(int32_t row) const
{
    return row >= 0 && row < kChannels ? names_[row].text() : nullptr;
}

bool ZOVRecordDialog::editRow(int32_t row)
{
    URect cell;
    if (!matrix_ || !matrix_->getCellRect(0, row, cell))
        return false;
    auto* definition = static_cast<RecordNameMatrixDef*>(matrix_->getMatrixDef());
    return definition && definition->createCellEditor(cell, 0, row);
}

// Makes this value the one whose changes count and remembers its row. The previous value is
// detached before its release, so a late change in it can't reach the new row.
void ZOVRecordDialog::beginEdit(int32_t row, UStringValue* value)
{
    if (editorValue_) {
        editorValue_->setOwner(nullptr, 0);
        editorValue_->release();
    }
    editorValue_ = value;
    editorValue_->setOwner(this, kEditorTag);
    row_ = row;
}

void ZOVRecordDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return UModalDialog::update(sender, hint);
    switch (value->getTag()) {
    case kEditorTag:
        if (value == editorValue_ && row_ >= 0 && row_ < kChannels)
            names_[row_] = editorValue_->getText().text();
        break;
    case kOkTag:
        // Only a nonzero value counts as a press, and done_ lets just the first OK or Cancel act.
        // All 96 names go back, not only the rows shown.
        if (value->getValue() != 0 && !done_) {
            done_ = true;
            // The channel makes the name valid for the file system and bounds it: a name
            // never leaves the record folder.
            for (int32_t i = 0; device_ && i < kChannels; ++i)
                device_->setChannelName(i, names_[i].text());
            close();
        }
        break;
    case kCancelTag:
        if (value->getValue() != 0 && !done_) {
            done_ = true;
            close();
        }
        break;
    default:
        break;
    }
}

void registerRecordDialogClasses()
{
    registerClass<RecordNameMatrixDef>(UMatrixDef::classRecord(), nullptr);
    registerClass<ZOVRecordDialog>(UModalDialog::classRecord(), nullptr);
}

} // namespace lumetra
