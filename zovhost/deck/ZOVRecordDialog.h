#pragma once
// "Setup Record Files": the base names of the record channels' files, one row a channel.
// Edits stay in the dialog until OK gives every name back to its channel (which names the
// channel's next record files); Cancel changes nothing.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class PAudioDevice;
class UMatrixView;
class UStringValue;
class UTextEdit;
class ZOVRecordDialog;

class RecordNameMatrixDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(RecordNameMatrixDef, UMatrixDef)
public:
    explicit RecordNameMatrixDef(ZOVRecordDialog* dialog = nullptr) : dialog_(dialog) {}
    // The row's name, 3 pixels in (column 0).
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // A text edit over the cell with the row's name, bound to the dialog (tag 1000).
    bool createCellEditor(const URect& cell, int32_t column, int32_t row);
    const char* getRowText(int32_t row) override;

private:
    ZOVRecordDialog* dialog_;
};

class ZOVRecordDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(ZOVRecordDialog, UModalDialog)
public:
    static constexpr int32_t kChannels = 96;
    static constexpr int32_t kEditorTag = 1000;
    static constexpr int32_t kColumnWidth = 130;
    static constexpr uint32_t kStyle = 8192;

    ZOVRecordDialog();
    explicit ZOVRecordDialog(PAudioDevice* device);
    ~ZOVRecordDialog() override;
    CmObject* clone() const override { return nullptr; }

    PAudioDevice* getDevice() const { return device_; }
    UMatrixView* getMatrixView() const { return matrix_; }
    int32_t getRowCount() const { return rows_; }
    // The name a row holds; null outside 0..95.
    const char* getRecordName(int32_t row) const;
    int32_t getEditedRow() const { return row_; }
    UStringValue* getEditorValue() const { return editorValue_; }
    // Opens the cell editor over a row (what a click on it does).
    bool editRow(int32_t row);

    using UModalDialog::update;
    // The editor's text (1000), OK (1) and Cancel (-1).
    void update(CmObject* sender, int32_t hint) override;

private:
    friend class RecordNameMatrixDef;
    void beginEdit(int32_t row, UStringValue* value);

    PAudioDevice* device_ = nullptr;
    int32_t row_ = -1;
    CmStr names_[kChannels];
    UTextEdit* editor_ = nullptr;         // the matrix view's while it lives
    UStringValue* editorValue_ = nullptr; // owned
    UMatrixView* matrix_ = nullptr;       // a child
    int32_t rows_ = 0;
    bool done_ = false;
};

void registerRecordDialogClasses();

} // namespace lumetra
