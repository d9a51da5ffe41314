#pragma once
// The overdrive effect: identity, parameter texts; the algorithm's life is the shared effect
// base's.

#include "effects/overdrive/OverdriveAlgo.h"
#include "effects/shared/SorvaneBasis.h"

namespace overdrive {

class OverdriveEditor;
class OverdriveOpcodes;

inline constexpr int32_t kUniqueID = 0x4F564452;  // 'OVDR'

// The overdrive's algorithm is built for the connected channels and knows no tempo.
struct OverdriveAlgoCalls {
    static constexpr bool kConnectedChannels = true;
    static constexpr bool kFollowsTempo = false;
    static void start(OverdriveAlgo& a) { a.onStartProcessing(); }
    static void stop(OverdriveAlgo& a) { a.onStopProcessing(); }
    static int groupDelay(OverdriveAlgo& a) { return a.getGroupDelay(); }
    static void setParameter(OverdriveAlgo& a, COpcodesBasis* table) { a.setParameter(table); }
    static void getParameter(OverdriveAlgo& a, COpcodesBasis* table) { a.getParameter(table); }
    static void process(OverdriveAlgo& a, float** inputs, float** outputs, int frames, int accumulate) {
        a.processSamples(inputs, outputs, frames, accumulate);
    }
};

class OverdrivePlugIn
    : public sorvane::EffectPlugInBasis<OverdriveOpcodes, OverdriveAlgo, OverdriveEditor, OverdriveAlgoCalls> {
public:
    explicit OverdrivePlugIn(audioMasterCallback audioMaster);
    ~OverdrivePlugIn() override;

    void setParameter(int32_t index, float value) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
};

}  // namespace overdrive
