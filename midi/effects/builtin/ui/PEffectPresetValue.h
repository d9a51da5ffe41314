#pragma once
// The built-in effects' "Preset" object: a preset value over the preset pool's file-backed
// list named by the effect, whose presets are the effect's blocks in memory streams, and the
// preset control its window shows.

#include "framework/presets/UPresetListValue.h"

namespace lumetra {

class PMidiEffectBase;
class PPresetSourceLink;

class PEffectPresetValue final : public UPresetListValue, private UPresetHandler {
public:
    // Retains the link.
    PEffectPresetValue(PMidiEffectBase& owner, FPresetList* list, PPresetSourceLink* link);
    ~PEffectPresetValue() override;

private:
    FShared* createPreset(CmObject* target) override;
    void applyPreset(CmObject* target, FShared* object) override;

    PPresetSourceLink* link_;
};

// Installs the makers the effects' core asks for their preset objects and controls.
void installEffectPresets();

} // namespace lumetra
