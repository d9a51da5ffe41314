/*
 * Fills the parameter table with each entry's starting value, range, step and texts.
 */
#include "effects/phaser/SorvaneDelayOpcodes.h"

namespace phaser {

SorvaneDelayOpcodes::SorvaneDelayOpcodes() : COpcodesBasis(kNumStored) {
    //        index        value   min            max     step   label   name
    initParam(kFeedback,   50.0f,  0.0f,          100.0f, 1.0f,  "%",    "Feedback", 1, 1, 4);
    initParam(kStereo,     50.0f,  0.0f,          100.0f, 1.0f,  "%",    "Stereo", 1, 1, 4);
    initParam(kSwitch,     0.0f,   0.0f,          1.0f,   1.0f,  "",     "Switch", 1, 1, 4);
    initParam(kRate,       1.0f,   0.1f,          5.0f,   0.01f, "Hz",   "Rate", 1, 1, 4);
    // 18 choices, 0 to 17, used as an index into the note values.
    initParam(kSyncBeat,   0.0f,   0.0f,          17.0f,  1.0f,  "beat", "SyncBeat", 1, 1, 4);
    initParam(kTmpSync,    1.0f,   1.0f,          10.0f,  1.0f,  "x",    "TmpSync", 1, 1, 4);
    initParam(kOutput,     100.0f, 0.0f,          100.0f, 1.0f,  "%",    "Output", 1, 1, 4);
    initParam(kMix,        50.0f,  0.0f,          100.0f, 1.0f,  "%",    "Mix", 1, 1, 4);
    // Derived, not offered to the host, so it has no name or label. With a multiplier of at most
    // 10, the upper limit of 60 corresponds to a note value of 6 quarter notes.
    initParam(kSyncLength, 1.0f,   1.0f / 12.0f,  60.0f,  0.0f,  "",     "", 1, 1, 4);
}

}  // namespace phaser
