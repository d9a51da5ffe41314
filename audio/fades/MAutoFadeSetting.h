#pragma once
// The automatic fade settings of a project or of an audio track that does not follow the
// project: which automatic fades audio events get, how long they are, and the four curves
// they use.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class MInterpolator;

class MAutoFadeSetting : public FShared {
    LUMETRA_DECLARE_CLASS(MAutoFadeSetting, FShared)
public:
    static constexpr int16_t kAutoFadeIn = 0x1;
    static constexpr int16_t kAutoFadeOut = 0x2;
    static constexpr int16_t kAutoCrossfades = 0x4;
    static constexpr double kDefaultFadeLength = 0.03;
    // Where storeAsDefault puts a copy.
    static constexpr const char* kDefaultsSection = "Auto Fade Settings";
    static constexpr const char* kDefaultsKey = "Set";

    MAutoFadeSetting() = default;
    // The same flags and length, a clone of each curve.
    MAutoFadeSetting(const MAutoFadeSetting& other);
    MAutoFadeSetting& operator=(const MAutoFadeSetting&) = delete;
    ~MAutoFadeSetting() override;
    CmObject* clone() const override { return new MAutoFadeSetting(*this); }

    // Same flags, exactly the same length, and for each curve both none or equal curves.
    bool isEqual(const CmObject* other) const override;
    // i16 flags, f64 length, then the fade-in, fade-out, crossfade-in and crossfade-out
    // curves as remembered object records (the null tag for none).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Flags", "Fade Length", "FadeIn Curve", "FadeOut Curve", "Crossfade In Curve",
    // "Crossfade Out Curve"; a missing value or curve stays as it is.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    int16_t getFlags() const { return flags_; }
    void setFlags(int16_t flags) { flags_ = flags; }
    // Seconds.
    double getFadeLength() const { return fadeLength_; }
    void setFadeLength(double seconds) { fadeLength_ = seconds; }

    MInterpolator* getFadeInCurve() const { return curves_[kFadeIn]; }
    MInterpolator* getFadeOutCurve() const { return curves_[kFadeOut]; }
    MInterpolator* getCrossFadeInCurve() const { return curves_[kCrossFadeIn]; }
    MInterpolator* getCrossFadeOutCurve() const { return curves_[kCrossFadeOut]; }
    // Adopts the caller's reference and releases the curve held before; the current
    // curve again changes nothing.
    void setFadeInCurve(MInterpolator* curve) { adopt(kFadeIn, curve); }
    void setFadeOutCurve(MInterpolator* curve) { adopt(kFadeOut, curve); }
    void setCrossFadeInCurve(MInterpolator* curve) { adopt(kCrossFadeIn, curve); }
    void setCrossFadeOutCurve(MInterpolator* curve) { adopt(kCrossFadeOut, curve); }

    // A copy into the settings' "Auto Fade Settings" section under "Set"; false, and
    // nothing stored, unless all four curves are there.
    bool storeAsDefault() const;

private:
    enum Curve { kFadeIn, kFadeOut, kCrossFadeIn, kCrossFadeOut, kCurveCount };
    static const char* const kCurveNames[kCurveCount];

    void adopt(int32_t which, MInterpolator* curve);

    int16_t flags_ = 0;
    double fadeLength_ = kDefaultFadeLength;
    MInterpolator* curves_[kCurveCount] = {}; // owned
};

void registerAutoFadeSettingClasses();

} // namespace lumetra
