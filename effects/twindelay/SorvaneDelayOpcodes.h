#pragma once
// The twin-tap delay's parameter table: twelve host parameters and the two derived sync
// lengths.

#include "effects/framework/params/COpcodesBasis.h"

namespace twindelay {

enum : int {
    kFeedback = 0,
    kPan1,
    kPan2,
    kMix,
    kSwitch1,
    kSwitch2,
    kTime1,
    kTime2,
    kSyncBeat1,
    kSyncBeat2,
    kTmpSync1,
    kTmpSync2,
    kNumParams,
    kSyncLength1 = kNumParams,  // quarter notes of echo 1
    kSyncLength2,
    kNumStored,
};
inline constexpr int kNumPrograms = 8;

class SorvaneDelayOpcodes : public COpcodesBasis {
public:
    SorvaneDelayOpcodes();
};

}  // namespace twindelay
