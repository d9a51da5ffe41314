#pragma once
// The phaser effect: identity, the host-facing parameter operations, the tempo link and the
// conversion of chunks written by the older effect generation.
// Named "Delay" though a phaser: both bundles are built from one source pattern and keep its names.

#include "effects/phaser/SorvaneDelayOpcodes.h"
#include "effects/phaser/WideSpacePhaseAlgo.h"
#include "effects/shared/SorvaneBasis.h"
#include "effects/phaser/SorvaneDelayEditor.h"

namespace phaser {

inline constexpr int32_t kUniqueID = 0x5753506E;  // 'WSPn'
inline constexpr int32_t kOldValues = 8;          // values of an older-generation program

class SorvaneDelayPlugIn : public sorvane::SorvanePlugInBasis<SorvaneDelayOpcodes, WideSpacePhaseAlgo, SorvaneDelayEditor> {
public:
    explicit SorvaneDelayPlugIn(audioMasterCallback audioMaster);

    void setParameter(int32_t index, float value) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
    void mapL5Chunk(void* data, int32_t size, bool isProgram) override;

private:
    // Value 8 from TmpSync and SyncBeat.
    void updateSyncLength();
};

}  // namespace phaser
