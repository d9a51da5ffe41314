#pragma once
// The ready-made prompts: a number, a text (or a hidden text), a name and a password. Each
// call builds its dialog, runs it modally and releases it; OK (tag 1) confirms, Cancel
// (tag -1), Esc or any other close does not.
//
// ToolkitTextPrompts serves askText as the text prompt service's interactive backend, and
// ToolkitModalDialogs shows the modal dialog service's models.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text/CmStr.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

class UCheckBox;

class UCommonDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UCommonDialog, UModalDialog)
public:
    static constexpr uint32_t kCommonStyle = 0x800420F2u;
    static constexpr int32_t kNumberInset = 45;
    static constexpr int32_t kTextInset = 150;

    // At (150, 150, 350, 300) without a title (the class factory's).
    UCommonDialog();
    UCommonDialog(const URect& frame, const char* title);
    ~UCommonDialog() override;

    // The entered number when confirmed, else 0 (whatever the range).
    static int32_t askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max);
    // True when confirmed; only then is the number written (so a confirmed 0 is told from a
    // cancel).
    static bool askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max,
                          int32_t& number);
    // The same number dialog under the name older callers use.
    static int32_t showMessage(const char* title, const char* label, int32_t initial, int32_t min, int32_t max)
    {
        return askNumber(title, label, initial, min, max);
    }
    // True when confirmed; only then is the text written.
    static bool askText(const char* title, const char* label, const char* initial, CmStr& text, bool hidden);
    // The same question through the text prompt service (this dialog on a display, the
    // scripted answers in tests), starting from the text given.
    static bool askText(const char* title, const char* label, CmStr& text);
    // True when confirmed; only then are name and password written. The password field is
    // cleared when the dialog goes.
    static bool askNameAndPassword(const char* title, const char* message, const char* initialName,
                                   const char* initialPassword, CmStr& name, CmStr& password);

    using UModalDialog::update;
    // OK sets the result and closes, Cancel closes.
    void update(CmObject* sender, int32_t hint) override;
    bool isConfirmed() const { return confirmed_; }

private:
    bool confirmed_ = false;
    bool answered_ = false;
};

// The text prompt service's backend that asks with UCommonDialog::askText.
class ToolkitTextPrompts : public dialogs::TextPromptBackend {
public:
    dialogs::TextPromptAnswer run(const dialogs::TextPromptRequest& request) override;
};

// Makes the toolkit's prompt the text prompt service's backend (for the program's life).
void installToolkitTextPrompts();

// The window of a modal dialog's model on a display: a check box for each of its controls, in
// their order and with their enabled states, above OK and Cancel. A change goes to the model,
// whose rules may change the other boxes; a button ends the dialog once the model says it is
// closed. Esc and the close box are Cancel.
class UModelDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UModelDialog, UModalDialog)
public:
    static constexpr int32_t kFirstBoxTag = 100;

    UModelDialog() = default;
    explicit UModelDialog(dialogs::ModalDialogModel& model);
    CmObject* clone() const override { return nullptr; }

    // The check box of the control with that name; none.
    UCheckBox* getCheckBox(std::string_view name) const;

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    void close() override;

private:
    // Every box as the model has its control now.
    void refresh();

    dialogs::ModalDialogModel* model_ = nullptr;
    std::vector<std::pair<std::string, UCheckBox*>> boxes_;
};

// The modal dialog service's backend that shows every dialog as a UModelDialog.
class ToolkitModalDialogs : public dialogs::ModalDialogBackend {
public:
    // True: a person answered (OK or Cancel).
    bool run(dialogs::ModalDialogModel& model) override;
};

// Makes the toolkit's dialog the modal dialog service's backend (for the program's life).
void installToolkitModalDialogs();

void registerCommonDialogClasses();

} // namespace lumetra
