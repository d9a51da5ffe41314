#pragma once
// The programs of a plug-in operator as a preset bank: it keeps no presets of its own, but
// reads the program names from the plug-in's program list and selects programs through the
// plug-in, so that a plug-in's programs are chosen wherever presets of devices are.

#include "devices/core/PPresetBank.h"

namespace lumetra {

class AOperator;
class UValue;

class AOpNativePresets : public PPresetBank {
    LUMETRA_DECLARE_CLASS(AOpNativePresets, PPresetBank)
public:
    // The bank of the class registry: no name, no operator.
    AOpNativePresets();
    // The bank "Programs" (translated) of the operator, which it does not own.
    explicit AOpNativePresets(AOperator* op);
    // Stops following the program list and lets it go.
    ~AOpNativePresets() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getBankKind() const override { return 0; }
    // The operator's program count; 0 without an operator.
    int32_t getPresetCount() const override;
    // The program's name from the plug-in's program list; "" without one. The text lives in
    // one process-wide buffer that the next call overwrites.
    const char* getPresetName(int32_t index) const override;
    // Only for its own operator, through the plug-in: false when the target is another or
    // the plug-in refuses the program.
    bool selectPreset(int32_t index, PDeviceNode* target) override;
    // The plug-in's current program for its own operator, else -1.
    int32_t findCurrentPreset(PDeviceNode* target) override;
    // Programs belong to the plug-in instance, not to a track.
    bool isTrackRecallable() const override { return false; }
    // The plug-in changed its program itself: the bank's selection follows.
    void update(CmObject* sender, int32_t hint) override;

    AOperator* getOperator() const { return operator_; }
    UValue* getProgramList() const { return programList_; }

private:
    UValue* obtainProgramList() const;

    AOperator* operator_ = nullptr;
    mutable UValue* programList_ = nullptr;
};

void registerNativePresetClasses();

} // namespace lumetra
