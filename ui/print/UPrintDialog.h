#pragma once
// The toolkit's print dialog, the print dialog service's backend on a display: the page
// range (from, to; an empty "to" prints to the end), where the job goes (a PDF file, PNG
// pages or a printer), the file and the printer, and OK and Cancel.

#include "platform/dialogs/PrintDialog.h"
#include "ui/controls/UDialog.h"

#include <array>

namespace lumetra {

class UOptionMenu;
class UStringListValue;
class UStringValue;
class UTextEdit;

class UPrintDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UPrintDialog, UModalDialog)
public:
    enum Field : int32_t { kFrom = 0, kTo = 1, kPath = 2 };

    UPrintDialog();
    explicit UPrintDialog(const dialogs::PrintDialogRequest& request);
    ~UPrintDialog() override;

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    // What the dialog holds now, as its answer (confirmed once OK was pressed).
    dialogs::PrintDialogAnswer answer() const;
    UTextEdit* getField(Field field) const { return fields_[size_t(field)]; }
    UOptionMenu* getOutputMenu() const { return outputMenu_; }
    UOptionMenu* getPrinterMenu() const { return printerMenu_; }

private:
    dialogs::PrintDialogRequest request_;
    std::array<UTextEdit*, 3> fields_{};
    std::array<UStringValue*, 3> values_{};
    UOptionMenu* outputMenu_ = nullptr;
    UStringListValue* outputValue_ = nullptr;
    UOptionMenu* printerMenu_ = nullptr;
    UStringListValue* printerValue_ = nullptr;
    int32_t result_ = 0;
};

class ToolkitPrintDialogs : public dialogs::PrintDialogBackend {
public:
    dialogs::PrintDialogAnswer run(const dialogs::PrintDialogRequest& request) override;
};

// Makes the toolkit's print dialog the print dialog service's backend (for the program's life).
void installToolkitPrintDialogs();

void registerPrintDialogClasses();

} // namespace lumetra
