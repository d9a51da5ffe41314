#pragma once
// The overdrive's parameter table.

#include "effects/framework/params/COpcodesBasis.h"

namespace overdrive {

enum : int {
    kBass = 0,
    kMid,
    kHi,
    kDrive,
    kInput,
    kOutput,
    kSpeaker,
    kStyle,
    kNumParams,
};
inline constexpr int kNumPrograms = 8;
inline constexpr int kNumStyles = 6;

// The voicings, indexed by the value of "Style".
extern const char* const strPresetList[kNumStyles];

class OverdriveOpcodes : public COpcodesBasis {
public:
    OverdriveOpcodes();
};

}  // namespace overdrive
