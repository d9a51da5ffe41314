#pragma once
// The bank an installed device gets where its patch banks belong, until those exist: a
// named bank of no presets that keeps its name in object archives.

#include "devices/core/PPresetBank.h"

namespace lumetra {

class PEmptyPatchBank : public PPresetBank {
    LUMETRA_DECLARE_CLASS(PEmptyPatchBank, PPresetBank)
public:
    explicit PEmptyPatchBank(const char* name = nullptr) : PPresetBank(name) {}
    CmObject* clone() const override { return new PEmptyPatchBank(getName().text()); }

    // A MIDI bank.
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return 0; }
    const char* getPresetName(int32_t) const override { return nullptr; }
    int32_t findCurrentPreset(PDeviceNode*) override { return -1; }

    // The name.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
};

void registerEmptyPatchBankClass();

} // namespace lumetra
