#pragma once
// The phaser's parameter table: eight host parameters and the derived sync length.
// Named "Delay" though a phaser: both bundles are built from one source pattern and keep its names.

#include "effects/framework/params/COpcodesBasis.h"

namespace phaser {

enum : int {
    kFeedback = 0,
    kStereo,
    kSwitch,
    kRate,
    kSyncBeat,
    kTmpSync,
    kOutput,
    kMix,
    kNumParams,
    kSyncLength = kNumParams,  // TmpSync x the note value, in quarter notes
    kNumStored,
};
inline constexpr int kNumPrograms = 8;

class SorvaneDelayOpcodes : public COpcodesBasis {
public:
    SorvaneDelayOpcodes();
};

}  // namespace phaser
