/*
 * Gives each overdrive parameter its starting value, range, step, unit and name, and holds the
 * voicing names that a style value selects.
 */
#include "effects/overdrive/OverdriveOpcodes.h"

namespace overdrive {

// The order is fixed by the style numbers that Overdrive_Qmt tests: index 3, for example, is the
// voicing with the 120 Hz peak.
const char* const strPresetList[kNumStyles] = {"warm", "chordy", "magic OD", "fat drive", "woody", "bluesy"};

OverdriveOpcodes::OverdriveOpcodes() : COpcodesBasis(kNumParams) {
    //        index     value  min    max    step  label  name
    initParam(kBass,    0.0f,  -15.0f, 15.0f, 0.1f, "dB", "Bass", 1, 1, 4);
    initParam(kMid,     0.0f,  -15.0f, 15.0f, 0.1f, "dB", "Mid", 1, 1, 4);
    initParam(kHi,      0.0f,  -15.0f, 15.0f, 0.1f, "dB", "Hi", 1, 1, 4);
    initParam(kDrive,   50.0f, 0.0f,   100.0f, 0.1f, "%", "Drive", 1, 1, 4);
    initParam(kInput,   0.0f,  -15.0f, 15.0f, 0.1f, "dB", "Input", 1, 1, 4);
    initParam(kOutput,  0.0f,  -15.0f, 15.0f, 0.1f, "dB", "Output", 1, 1, 4);
    initParam(kSpeaker, 0.0f,  0.0f,   1.0f,  1.0f, "", "Speaker", 1, 1, 4);
    initParam(kStyle,   0.0f,  0.0f,   5.0f,  1.0f, "", "Style", 1, 1, 4);
}

}  // namespace overdrive
