#pragma once
// A channel's volume: a fader value (0 silence, 25856 unity, 32767 +6.02 dB) that follows
// its mixer group relatively, shown and typed in dB.

#include "mixer/model/PMixerGroupValue.h"

namespace lumetra {

class ZOVVolumeValue : public PMixerGroupValue {
    LUMETRA_DECLARE_CLASS(ZOVVolumeValue, PMixerGroupValue)
public:
    ZOVVolumeValue() : PMixerGroupValue(0, 32767) {}
    CmObject* clone() const override;
    // "%.2f" dB of the fader law, "-∞" for silence.
    void getString(CmStr& text) const override;
    // A dB number or "-∞": clamped to +6 dB; below -85 dB is silence.
    void setString(const char* text) override;
};

void registerVolumeValueClasses();

} // namespace lumetra
