#pragma once
// A channel's pan (0..32767): a left/right or front/rear position, or the pair of stereo
// gains the mixer's pan law gives at that position.

#include "ui/controls/UValue.h"

namespace lumetra {

class ZOVPanValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(ZOVPanValue, UIntValue)
public:
    enum Mode : int32_t { kLeftRight = 0, kFrontRear = 1, kStereoGains = 2 };

    ZOVPanValue() : UIntValue(0, 32767) {}
    CmObject* clone() const override;

    void setMode(int32_t mode) { mode_ = mode; }
    int32_t getMode() const { return mode_; }

    // The stereo gains in dB in mode 2 ("%.1f  %.1f"); the position text otherwise.
    void getString(CmStr& text) const override { getStereoText(text); }
    void getStereoText(CmStr& text) const;
    // "L n", "R n" or "<C>" ("F n", "R n " and "<C>" in mode 1).
    void getDisplayString(CmStr& text) const override { getPositionText(text); }
    void getPositionText(CmStr& text) const;
    // The inverse of the texts: a side letter and a number (in mode 2 the gain in dB
    // wanted on that side).
    void setString(const char* text) override;

    // The pan law the mixer uses (0 -6 dB, 1 -3 dB, 2 0 dB at the centre), one setting
    // for the whole process; the mixer device writes it.
    static void setPanLawSetting(int32_t law);
    static int32_t getPanLawSetting();
    // The centre gain of a setting (0.5 for settings it does not know).
    static float panLawGain(int32_t law);

private:
    int32_t mode_ = kStereoGains;
};

void registerPanValueClasses();

} // namespace lumetra
