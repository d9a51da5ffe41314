#pragma once
// A project's setup: start, length, timecode frame rate, time display format, display
// offset, sample rate, record sample size, pan law and record file type. The document
// owns it, stores it with the project and applies it to the transport, the mixer and the
// audio device; the settings section "Arrangement Setup" seeds new projects.

#include "foundation/object/FShared.h"
#include "transport/TTime.h"

#include <cstdint>

namespace lumetra {

class PArrangeSetup : public FShared {
    LUMETRA_DECLARE_CLASS(PArrangeSetup, FShared)
public:
    static constexpr int16_t kClassVersion = 1;
    static constexpr const char* kSettingsSection = "Arrangement Setup";
    static constexpr float kDefaultSampleRate = 44100.0f;
    static constexpr float kMinSampleRate = 10000.0f;
    static constexpr float kMaxSampleRate = 1024000.0f;
    // Pan law codes.
    static constexpr int32_t kPanLawMinus6 = 1;
    static constexpr int32_t kPanLawMinus3 = 2;
    static constexpr int32_t kPanLaw0 = 4;

    // The defaults; with loadDefaults, then what the settings section holds.
    explicit PArrangeSetup(bool loadDefaults = false);
    PArrangeSetup(const PArrangeSetup& other) = default;
    PArrangeSetup& operator=(const PArrangeSetup& other) = default;
    CmObject* clone() const override { return new PArrangeSetup(*this); }

    // The binary record; a rate outside 10000..1024000 Hz becomes 44100 and a size other
    // than 16 or 24 becomes 24. A record of class version 0 ends after the sample size.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The named form. Loading repairs only what could not work: a non-finite or
    // non-positive rate becomes 44100, a size other than 16, 24 or 32 becomes 24.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The settings section's values over the defaults.
    void loadSettings();

    // Rates outside the accepted range, compared as 32-bit floats, become 44100.
    static float checkedSampleRate(float rate);

    TTime start;
    TTime length;
    int32_t frameType = 5;
    int32_t timeFormat = 5;
    TTime displayOffset;
    float sampleRate = kDefaultSampleRate;
    int32_t sampleSize = 16;
    int32_t panLaw = kPanLawMinus3;
    int32_t recordFile = 0;
};

void registerArrangeSetupClasses();

} // namespace lumetra
