#pragma once
// The overdrive effect: identity, parameter texts and the algorithm's life.

#include "effects/framework/basis/CPluginBasis.h"

namespace overdrive {

class OverdriveAlgo;

inline constexpr int32_t kUniqueID = 0x4F564452;  // 'OVDR'

class OverdrivePlugIn : public CPluginBasis {
public:
    explicit OverdrivePlugIn(audioMasterCallback audioMaster);
    ~OverdrivePlugIn() override;

    bool initialize() override;
    void initUI() override {}
    void NewEditor() override;
    void NewAlgo(int32_t inputs, int32_t sampleRate, int32_t outputs, int32_t blockSize) override;
    void initAlgo() override;
    void resume() override;
    void suspend() override;
    void setParameter(int32_t index, float value) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processSamples(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
    int32_t getPlugCategory() override { return kPlugCategEffect; }
    bool getVendorString(char* text) override;

    OverdriveAlgo* algorithm() const { return algo_; }

private:
    OverdriveAlgo* algo_ = nullptr;
};

}  // namespace overdrive
