#pragma once
// The twin-tap delay effect: identity, the host-facing parameter operations, the tempo link
// and the conversion of chunks written by the older effect generation.

#include "effects/shared/SorvaneBasis.h"
#include "effects/twindelay/SorvaneDelayEditor.h"
#include "effects/twindelay/SorvaneDelayOpcodes.h"
#include "effects/twindelay/TwindelayAlgo.h"

namespace twindelay {

inline constexpr int32_t kUniqueID = 0x5457444C;  // 'TWDL'
inline constexpr int32_t kOldValues = 10;         // values of an older-generation program

class SorvaneDelayPlugIn : public sorvane::SorvanePlugInBasis<SorvaneDelayOpcodes, TwindelayAlgo, SorvaneDelayEditor> {
public:
    explicit SorvaneDelayPlugIn(audioMasterCallback audioMaster);

    void setParameter(int32_t index, float value) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
    void mapL5Chunk(void* data, int32_t size, bool isProgram) override;
    // The older framework's frame announces a gesture with the control's tag; the host hears
    // of the parameter the tag stands for (none for a tag that stands for none).
    bool beginEdit(int32_t tag) override;
    bool endEdit(int32_t tag) override;

private:
    int32_t parameterOfTag(int32_t tag) const;
    // Sync length of echo `echo` (0 or 1) from its TmpSync (whole note values) and SyncBeat.
    void updateSyncLength(int echo);
};

}  // namespace twindelay
