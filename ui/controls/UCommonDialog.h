#pragma once
// The ready-made prompts: a number, a text (or a hidden text), a name and a password. Each
// call builds its dialog, runs it modally and releases it; OK (tag 1) confirms, Cancel
// (tag -1), Esc or any other close does not.
//
// ToolkitTextPrompts serves askText as the text prompt service's interactive backend.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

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

void registerCommonDialogClasses();

} // namespace lumetra
