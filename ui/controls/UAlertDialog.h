#pragma once
// The toolkit's own alert: a modal dialog with an icon ("?" for a question, "!" otherwise),
// the message wrapped to at most 450 pixels, up to three buttons in a row at the bottom
// right (first, second, third from the left) and optionally the "Do not show this message
// again" check box. ToolkitAlerts serves it as the alert service's interactive backend.

#include <cstdint>

#include "platform/dialogs/Alerts.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

class UAlert : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UAlert, UModalDialog)
public:
    static constexpr uint32_t kAlertStyle = 0x20F2;
    static constexpr int32_t kCheckBoxTag = 4;
    static constexpr int32_t kIconSize = 48;
    static constexpr int32_t kMaxTextWidth = 450;

    UAlert() = default;
    // *result not 0 on entry gives the question icon; it is 0 afterwards and becomes the
    // pressed button's number. A null first text becomes "OK"; null second and third
    // texts make no button; a null flag makes no check box. The check box shows its text,
    // the translated standard one when none is given.
    UAlert(int32_t* result, const char* message, const char* first, const char* second, const char* third,
           bool* doNotAsk, const char* checkBoxText = nullptr);
    ~UAlert() override;

    using UModalDialog::update;
    // A button with a value not 0 answers and closes; the check box sets the flag.
    void update(CmObject* sender, int32_t hint) override;
    // The three button widths (0 for absent ones) and their sum.
    int32_t measureButtons();
    void addIcon(const URect& rect, bool question);
    // The top-left corner of the alert's frame centred on the desktop.
    UPoint placeOnDesktop() const;

    int32_t getButtonWidth(int32_t index) const { return index >= 0 && index < 3 ? widths_[index] : 0; }

private:
    int32_t* result_ = nullptr;
    const char* message_ = nullptr;
    const char* texts_[3] = {};
    int32_t widths_[3] = {};
    bool* doNotAsk_ = nullptr;
};

// The alert service's backend that shows a UAlert for every request, the idle pass
// blocked while it runs.
class ToolkitAlerts : public dialogs::AlertBackend {
public:
    dialogs::AlertAnswer run(const dialogs::AlertRequest& request) override;
};

// Makes the toolkit alert the alert service's backend (it lives as long as the program).
void installToolkitAlerts();

void registerAlertClasses();

} // namespace lumetra
