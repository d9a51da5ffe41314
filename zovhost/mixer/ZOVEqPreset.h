#pragma once
// The settings of a channel's four EQ bands as a preset, so that an EQ can be stored under
// a name and recalled on any channel. Frequencies are whole Hz; a stored type 0 reads as a
// peak band.

#include "foundation/object/FShared.h"

#include <array>
#include <cstdint>

namespace lumetra {

class ZOVEqPreset : public FShared {
    LUMETRA_DECLARE_CLASS(ZOVEqPreset, FShared)
public:
    static constexpr int32_t kBands = 4;
    // 0 dB: a preset stored without a gain leaves its band flat.
    static constexpr int32_t kDefaultGain = 16383;
    // Band types.
    enum BandType : int32_t { kPeak = 1, kHighShelf = 2, kLowShelf = 3, kHighPass = 4, kLowPass = 5 };
    // A band's defaults, the channel's as well as a new preset's.
    struct BandDefaults {
        int32_t type;
        int32_t frequency; // Hz
        int32_t q;
    };
    static constexpr std::array<BandDefaults, kBands> kBandDefaults{
        {{kLowShelf, 100, 0}, {kPeak, 800, 1820}, {kPeak, 2000, 1820}, {kHighShelf, 12000, 0}}};

    struct Band {
        int32_t type = kPeak;
        int32_t on = 0;
        int32_t gain = kDefaultGain;
        int32_t frequency = 0;
        int32_t q = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };

    ZOVEqPreset();
    ZOVEqPreset(const ZOVEqPreset& other);
    CmObject* clone() const override { return new ZOVEqPreset(*this); }

    bool isEqual(const CmObject* other) const override;
    // int32 band count (4), then per band on, type, gain, frequency, Q.
    bool write(FArchive& archive) override;
    // At most four bands are taken; a band's missing field keeps its value.
    bool read(FArchive& archive) override;
    // The list "Band" of "Enable", "Type", "Gain", "Freq", "Q".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    std::array<Band, kBands> bands;
};

void registerZovEqPresetClasses();

} // namespace lumetra
