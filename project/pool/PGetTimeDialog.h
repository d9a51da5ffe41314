#pragma once
// PGetTimeDialog: a small modal dialog that asks for one time position ("Position"). The
// caller runs it, then reads isCancelled and, when confirmed, the time value.

#include "ui/controls/UDialog.h"

namespace lumetra {

class TTime;
class TTimeControl;
class TTimeValue;

class PGetTimeDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PGetTimeDialog, UModalDialog)
public:
    static constexpr int32_t kWidth = 250;
    static constexpr int32_t kControlWidth = 190;
    static constexpr int32_t kControlInset = 110;
    static constexpr uint32_t kStyle = 0x400f2;
    static constexpr int32_t kFrameStyle = 2;

    // No time and no title: the class factory's dialog.
    PGetTimeDialog() : PGetTimeDialog(nullptr, nullptr) {}
    // Without a time the control starts at 0 in the Seconds domain; a given time may be
    // negative.
    PGetTimeDialog(const TTime* time, const char* title);
    // A window is not copied: a copy would share the server window of its original.
    CmObject* clone() const override { return nullptr; }

    // OK (0 or 1) confirms and closes, Cancel (-1) closes; other tags are ignored.
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    bool isCancelled() const { return cancelled_; }
    // Held by the control; valid while the dialog lives.
    TTimeValue* getTimeValue() const { return timeValue_; }
    TTimeControl* getTimeControl() const { return control_; }

private:
    TTimeValue* timeValue_ = nullptr;
    TTimeControl* control_ = nullptr;
    bool cancelled_ = true;
};

void registerGetTimeDialogClasses();

} // namespace lumetra
