#pragma once
// The overdrive setting the effect benchmarks measure: "magic OD" with the speaker on, which
// runs all three clipping stages and the most filter sections.

#include "effects/overdrive/OverdriveOpcodes.h"

namespace lumetra::bench {

inline void setHeaviestOverdrive(overdrive::OverdriveOpcodes& table)
{
    table.setParamValue(overdrive::kStyle, 2);
    table.setParamValue(overdrive::kSpeaker, 1);
    table.setParamValue(overdrive::kDrive, 70);
    table.setParamValue(overdrive::kBass, 4);
    table.setParamValue(overdrive::kMid, -5);
    table.setParamValue(overdrive::kHi, 3);
}

} // namespace lumetra::bench
