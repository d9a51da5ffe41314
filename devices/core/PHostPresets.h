#pragma once
// The presets that a hosted device keeps itself, listed as one bank under the list's name.
// Kept to what the preset machinery asks of a bank: its identity, kind, category and copy;
// the presets themselves stay with the device.

#include "devices/core/PPresetBank.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class PHostPresets : public PPresetBank {
    LUMETRA_DECLARE_CLASS(PHostPresets, PPresetBank)
public:
    static constexpr int32_t kBankKind = 2;

    PHostPresets(const char* name = nullptr, const char* listName = nullptr, int32_t ownerWord = 0);
    // The node's name and fields, the bank's and the list name.
    CmObject* clone() const override;

    int32_t getBankKind() const override { return kBankKind; }
    // The list name, or the empty text without one.
    const char* getPresetCategory() const override { return listName_.text(); }
    // The bank's name, or the empty text.
    const char* getTitle() const override { return getName().text(); }
    bool canHaveSubBanks() const override { return true; }
    int32_t getPresetCount() const override { return 0; }
    const char* getPresetName(int32_t) const override { return nullptr; }
    int32_t findCurrentPreset(PDeviceNode*) override { return -1; }

    const CmStr& getListName() const { return listName_; }
    int32_t getOwnerWord() const { return ownerWord_; }

private:
    CmStr listName_;
    int32_t ownerWord_ = 0;
};

void registerHostPresetsClass();

} // namespace lumetra
