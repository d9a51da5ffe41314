#pragma once
// The two small dialogs the edit actions ask first: how many copies "Repeat Events" makes
// (and whether they are shared), and which attributes locking events locks. Built in code
// on a modal dialog that closes itself when its OK or Cancel button changes.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class PParamDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PParamDialog, UModalDialog)
public:
    static constexpr int32_t kRepeatHeight = 135;
    static constexpr int32_t kLockHeight = 10;
    static constexpr int32_t kPosition = 150;
    static constexpr int32_t kMinCount = 1;
    static constexpr int32_t kMaxCount = 10000;
    static constexpr int32_t kCountInset = 45;

    PParamDialog() = default;
    PParamDialog(const URect& frame, const char* title);
    ~PParamDialog() override;

    bool isConfirmed() const { return confirmed_; }

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    // True when the user confirmed; then count and shared hold the answers, else 0 and false.
    static bool askRepeat(int32_t& count, bool& shared);
    // Attributes 1 position, 2 size, 4 others. With none given and the "Standard Lock"
    // preference present, that preference answers without a dialog. On cancel the
    // attributes stay.
    static bool askLock(int32_t& attributes);

    // The dialog being run, for the test harness (null outside askRepeat and askLock).
    static PParamDialog* getOpenDialog();
    // Called with the built dialog just before it runs (tests set its values there).
    using OpenHook = void (*)(PParamDialog* dialog, void* data);
    static void setOpenHookForTesting(OpenHook hook, void* data);

private:
    // Runs the dialog modally; true when confirmed.
    bool run();

    bool confirmed_ = false;
};

void registerParamDialogClass();

} // namespace lumetra
