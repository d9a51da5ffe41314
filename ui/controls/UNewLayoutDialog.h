#pragma once
// The name dialog of window layouts: asks for a layout's name when the window manager
// creates or recaptures one. OK gives the layout the typed name (also an empty one).

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class UTextEdit;
class UWindowLayout;

class UNewLayoutDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UNewLayoutDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x2000;
    // The label column of the name field.
    static constexpr int32_t kLabelWidth = 150;

    UNewLayoutDialog();
    // The layout (not owned) must outlive the dialog; its name fills the field.
    UNewLayoutDialog(const char* title, UWindowLayout* layout);
    ~UNewLayoutDialog() override;

    using UModalDialog::update;
    // OK (tag 1) names the layout and closes; Cancel (tag -1) closes.
    void update(CmObject* sender, int32_t hint) override;
    bool isConfirmed() const { return result_ == 1; }
    UTextEdit* getNameField() const { return field_; }

    // Runs the dialog modally; true after OK.
    static bool run(const char* title, UWindowLayout* layout);

private:
    uint8_t result_ = 0;
    UWindowLayout* layout_ = nullptr;
    UTextEdit* field_ = nullptr; // held by the view tree
};

// Registers the class and makes it the window manager's name dialog.
void registerNewLayoutDialog();

} // namespace lumetra
