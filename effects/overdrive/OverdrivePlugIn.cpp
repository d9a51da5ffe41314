/*
 * Translates between the host's parameter calls and the overdrive's table. Values enter through
 * setParameter, which also tells the editor, and leave as text through getParameterDisplay;
 * string2parameter turns typed text back into a value. Each of them copes with a table that does
 * not exist.
 */
#include "effects/overdrive/OverdrivePlugIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "effects/overdrive/OverdriveEditor.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "effects/shared/ValueText.h"

namespace UI_Lib {
const char* g_strPluginName = "Overdrive";
}

namespace overdrive {

OverdrivePlugIn::OverdrivePlugIn(audioMasterCallback audioMaster)
    : EffectPlugInBasis(audioMaster, kUniqueID, kNumParams, kNumParams, kNumPrograms) {}

OverdrivePlugIn::~OverdrivePlugIn() = default;

void OverdrivePlugIn::setParameter(int32_t index, float value) {
    if (!opcodes) return;
    if (index > kStyle)
        opcodes->setParamValue(index, value);
    else
        opcodes->setParamValueZOV(index, value);
    tellEditor(index, value);
}

void OverdrivePlugIn::getParameterDisplay(int32_t index, char* text) {
    if (!text) return;
    // Without a table the value reads as 0, so the speaker shows "off" and the style "warm".
    const float v = opcodes ? opcodes->showParamValue(index) : 0.0f;
    switch (index) {
    case kSpeaker:
        std::strcpy(text, v == 0.0f ? "off" : "on");
        break;
    case kDrive:
        std::snprintf(text, kZovMaxDisplayLen, "%2.0f", v);
        break;
    case kBass:
    case kMid:
    case kHi:
    case kInput:
    case kOutput:
        std::snprintf(text, kZovMaxDisplayLen, "%2.1f", v);
        break;
    case kStyle: {
        // A value from a chunk or automation may lie outside the six voicings.
        const int style = std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0f, float(kNumStyles - 1))) : 0;
        // The index is within 0..5 here: 7.0 is clamped to "bluesy", 2.9 truncates to "magic OD"
        // and NaN gives "warm".
        std::strcpy(text, strPresetList[style]);
        break;
    }
    default:
        std::snprintf(text, kZovMaxDisplayLen, "%2.2f", v);
        break;
    }
}

bool OverdrivePlugIn::string2parameter(int32_t index, char* text) {
    // A null text is answered with true before the table is looked at, the VST way of asking
    // whether text entry is supported.
    if (!text) return true;
    if (!opcodes || index < 0 || index >= kNumParams) return false;
    char buffer[kZovMaxDisplayLen];
    valuetext::commaToPoint(text, buffer, sizeof buffer);
    float value;
    if (index == kSpeaker) {
        value = std::strcmp(buffer, "off") == 0 ? 0.0f : 1.0f;
    } else {
        int style = -1;
        if (index == kStyle)
            for (int s = 0; s < kNumStyles; ++s)
                if (std::strcmp(buffer, strPresetList[s]) == 0) style = s;
        // A voicing name wins over a number: "woody" gives 4, while text that matches no name goes
        // to readNumber.
        value = style >= 0 ? float(style) : valuetext::readNumber(buffer);
    }
    opcodes->setParamValue(index, opcodes->heldParamValue(index, value));
    return true;
}

}  // namespace overdrive

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster) {
    // With nothrow, a failed allocation of the object gives null instead of an exception.
    return new (std::nothrow) overdrive::OverdrivePlugIn(audioMaster);
}
