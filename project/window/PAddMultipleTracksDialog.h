#pragma once
// "Add Multiple Tracks": the type of track (MIDI, Audio, Group Channel) and how many to add,
// asked before the project window adds them in one step.

#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class UMenu;
class UOptionMenu;
class UValueBox;

class PAddMultipleTracksDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PAddMultipleTracksDialog, UModalDialog)
public:
    static constexpr uint32_t kStyle = 0x80002000u;
    static constexpr int32_t kTypeLabelWidth = 120;
    static constexpr int32_t kCountLabelWidth = 80;
    static constexpr int32_t kMinCount = 1;
    static constexpr int32_t kMaxCount = 48;
    // The type menu's values.
    enum Type : int32_t { kMidi = 0, kAudio = 1, kGroupChannel = 2 };
    static const char* typeName(int32_t type);
    // The dialog's frame, and the rows of the two controls (h is the scheme's data field
    // height).
    static URect frame() { return URect(200, 200, 450, 300); }
    static URect typeRect(int32_t h) { return URect(10, 10, 200, 10 + h); }
    static URect countRect(int32_t h) { return URect(10, 40, 200, 40 + h); }

    PAddMultipleTracksDialog();
    PAddMultipleTracksDialog(const PAddMultipleTracksDialog&) = delete;
    PAddMultipleTracksDialog& operator=(const PAddMultipleTracksDialog&) = delete;
    ~PAddMultipleTracksDialog() override;
    // A copy would point at controls the original's view tree holds: none, as for the
    // toolkit's other windows.
    CmObject* clone() const override { return nullptr; }

    using UModalDialog::update;
    // OK (tag 1, pressed) accepts and closes; Cancel (tag -1) closes without.
    void update(CmObject* sender, int32_t hint) override;

    bool isAccepted() const { return accepted_; }
    int32_t getType() const;
    int32_t getCount() const;
    UOptionMenu* getTypeMenu() const { return typeMenu_; }
    UValueBox* getCountBox() const { return countBox_; }

private:
    UOptionMenu* typeMenu_ = nullptr; // held by the view tree
    UValueBox* countBox_ = nullptr;   // held by the view tree
    UMenu* typeItems_ = nullptr;      // released once the option menu took it
    bool accepted_ = false;
};

} // namespace lumetra
