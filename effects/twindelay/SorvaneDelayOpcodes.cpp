/*
 * Fills the parameter table with a default, range, step, unit and name for each slot, in plain
 * units such as percent and milliseconds. The enum index is shared by the plug-in, which writes
 * the slots, and the algorithm, which reads the changed ones. Passing kNumStored sizes the base
 * for fourteen slots, twelve for the host and two behind them.
 */
#include "effects/twindelay/SorvaneDelayOpcodes.h"

namespace twindelay {

SorvaneDelayOpcodes::SorvaneDelayOpcodes() : COpcodesBasis(kNumStored) {
    //        index         value    min           max      step    label   name
    initParam(kFeedback,    50.0f,   0.0f,         100.0f,  1.0f,   "%",    "Feedback", 1, 1, 4);
    // The defaults put echo 1 fully left and echo 2 fully right.
    initParam(kPan1,        -100.0f, -100.0f,      100.0f,  1.0f,   "%",    "Pan1", 1, 1, 4);
    initParam(kPan2,        100.0f,  -100.0f,      100.0f,  1.0f,   "%",    "Pan2", 1, 1, 4);
    initParam(kMix,         50.0f,   0.0f,         100.0f,  1.0f,   "%",    "Mix", 1, 1, 4);
    initParam(kSwitch1,     0.0f,    0.0f,         1.0f,    1.0f,   "",     "Switch1", 1, 1, 4);
    initParam(kSwitch2,     0.0f,    0.0f,         1.0f,    1.0f,   "",     "Switch2", 1, 1, 4);
    initParam(kTime1,       500.0f,  0.001f,       9999.0f, 0.001f, "ms",   "Time1", 1, 1, 4);
    initParam(kTime2,       500.0f,  0.001f,       9999.0f, 0.001f, "ms",   "Time2", 1, 1, 4);
    initParam(kSyncBeat1,   2.0f,    0.0f,         17.0f,   1.0f,   "beat", "SyncBeat1", 1, 1, 4);
    initParam(kSyncBeat2,   2.0f,    0.0f,         17.0f,   1.0f,   "beat", "SyncBeat2", 1, 1, 4);
    initParam(kTmpSync1,    1.0f,    1.0f,         10.0f,   1.0f,   "x",    "TmpSync1", 1, 1, 4);
    initParam(kTmpSync2,    1.0f,    1.0f,         10.0f,   1.0f,   "x",    "TmpSync2", 1, 1, 4);
    // Nameless because they are derived: multiplier times beat value, written by the plug-in
    // whenever either of the two changes.
    initParam(kSyncLength1, 1.0f,    1.0f / 12.0f, 60.0f,   0.0f,   "",     "", 1, 1, 4);
    initParam(kSyncLength2, 1.0f,    1.0f / 12.0f, 60.0f,   0.0f,   "",     "", 1, 1, 4);
}

}  // namespace twindelay
