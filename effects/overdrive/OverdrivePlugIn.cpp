#include "effects/overdrive/OverdrivePlugIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "effects/framework/editor/AEffGUIEditor.h"
#include "effects/framework/zov/ZovEntry.h"
#include "effects/overdrive/OverdriveAlgo.h"
#include "effects/overdrive/OverdriveEditor.h"
#include "effects/overdrive/OverdriveOpcodes.h"
#include "effects/shared/ValueText.h"

namespace UI_Lib {
const char* g_strPluginName = "Overdrive";
}

namespace overdrive {

OverdrivePlugIn::OverdrivePlugIn(audioMasterCallback audioMaster)
    : CPluginBasis(audioMaster, 2, 2, kUniqueID, kNumParams, kNumParams, kNumPrograms) {}

OverdrivePlugIn::~OverdrivePlugIn() {
    setAlgorithmReady(false);
    delete opcodes;
    opcodes = nullptr;
    delete algo_;
}

bool OverdrivePlugIn::initialize() {
    opcodes = new OverdriveOpcodes;
    NewEditor();
    initPrograms();
    return true;
}

// The editor attaches itself to the effect; without the memory for it the effect works without one.
void OverdrivePlugIn::NewEditor() { new (std::nothrow) OverdriveEditor(this, opcodes); }

void OverdrivePlugIn::NewAlgo(int32_t inputs, int32_t sampleRate, int32_t outputs, int32_t blockSize) {
    algo_ = new OverdriveAlgo(inputs, sampleRate, outputs, blockSize);
}

void OverdrivePlugIn::initAlgo() {
    if (isAlgorithmReady()) {
        setAlgorithmReady(false);
        delete algo_;
        algo_ = nullptr;
    }
    NewAlgo(lastInputs, static_cast<int32_t>(sampleRate), lastOutputs, blockSize);
    algo_->onStartProcessing();
    setInitialDelay(algo_->getGroupDelay());
    algo_->setParameter(opcodes);
    setAlgorithmReady(true);
    if (opcodes) opcodes->modifyParams();
}

void OverdrivePlugIn::resume() {
    if (hostChanged()) initAlgo();
    if (algo_) algo_->onStartProcessing();
}

void OverdrivePlugIn::suspend() {
    if (algo_) algo_->onStopProcessing();
}

void OverdrivePlugIn::setParameter(int32_t index, float value) {
    if (!opcodes) return;
    if (index > kStyle)
        opcodes->setParamValue(index, value);
    else
        opcodes->setParamValueZOV(index, value);
    if (AEffGUIEditor* gui = guiEditor()) gui->setParameter(index, value);
}

void OverdrivePlugIn::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    // Before the algorithm exists a replacing host still gets defined output: silence.
    if (!isAlgorithmReady()) {
        if (outputs)
            for (int32_t c = 0; c < cEffect.numOutputs; ++c)
                if (outputs[c]) std::fill_n(outputs[c], std::max(sampleFrames, 0), 0.0f);
        return;
    }
    CPluginBasis::processReplacing(inputs, outputs, sampleFrames);
}

void OverdrivePlugIn::processSamples(float** inputs, float** outputs, int32_t sampleFrames,
                                     int32_t accumulate) {
    if (!algo_ || !inputs || !outputs || sampleFrames <= 0) return;
    if (opcodes->loadDepth.load(std::memory_order_relaxed) <= 0) algo_->setParameter(opcodes);
    algo_->processSamples(inputs, outputs, sampleFrames, accumulate);
    if (opcodes->readBackPending.load(std::memory_order_relaxed)) {
        algo_->getParameter(opcodes);
        opcodes->readBackPending.store(false, std::memory_order_relaxed);
    }
}

void OverdrivePlugIn::getParameterDisplay(int32_t index, char* text) {
    if (!text) return;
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
        std::strcpy(text, strPresetList[style]);
        break;
    }
    default:
        std::snprintf(text, kZovMaxDisplayLen, "%2.2f", v);
        break;
    }
}

bool OverdrivePlugIn::string2parameter(int32_t index, char* text) {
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
        value = style >= 0 ? float(style) : valuetext::readNumber(buffer);
    }
    opcodes->setParamValue(index, opcodes->heldParamValue(index, value));
    return true;
}

bool OverdrivePlugIn::getVendorString(char* text) {
    if (!text) return false;
    zovCopyText(text, "Valdren Digital Audio", kZovMaxVendorStrLen);
    return true;
}

}  // namespace overdrive

CPluginBasis* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) overdrive::OverdrivePlugIn(audioMaster);
}
