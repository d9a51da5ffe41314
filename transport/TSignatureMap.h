#pragma once
// The signature map of a project: ticks to bars, beats and ticks within the beat and back.
// A whole note is 1920 ticks, a beat 1920 / denominator ticks and a bar `numerator` beats.
// This map holds a single signature, in force from tick 0 (bars before it count
// negative), or none at all.

#include "foundation/object/FShared.h"
#include "transport/TInterfaceObject.h"

#include <cstdint>

namespace lumetra {

// Where a tick lies in the bars of the signature map.
struct TBarPosition {
    int32_t barStart = 0;          // first tick of the bar
    int32_t nextChange = INT32_MAX; // position of the next signature change; none: 2^31 - 1
    int32_t bar = 0;               // counted from 0
    int32_t beat = 0;              // counted from 0
    int32_t tickInBeat = 0;
    int32_t signaturePosition = 0; // position of the signature in force
    int16_t numerator = 4;
    int16_t denominator = 4;
};

class TSignatureMap : public TInterfaceObject<FThreadShared> {
    LUMETRA_DECLARE_CLASS(TSignatureMap, FThreadShared)
public:
    static constexpr uint8_t iidBytes[16] = {0x4C, 0x54, 0x4D, 0x50, 0x53, 0x69, 0x67, 0x6E,
                                             0x49, 0x6E, 0x74, 0x65, 0x72, 0x66, 0x61, 0x31};
    static constexpr int32_t kTicksPerWholeNote = 1920;
    static constexpr int16_t kMaxNumerator = 99;
    static constexpr int16_t kStoredVersion = 1;

    TSignatureMap(int16_t numerator = 4, int16_t denominator = 4);
    TSignatureMap(const TSignatureMap& other) = default;
    CmObject* clone() const override { return new TSignatureMap(*this); }

    // False, leaving the record alone, when the map holds no signature.
    virtual bool getBarPosition(int32_t ticks, TBarPosition& position) const;
    // The tick of a bar position (all counted from 0); saturates at the 32-bit limits.
    // Without a signature every position is tick 0.
    virtual int32_t barPositionToTicks(int32_t bar, int32_t beat, int32_t tickInBeat) const;
    // Sets the signature in force at the position (this map has one, so the position
    // only selects it). False for a numerator outside 1 .. 99 or a denominator that is
    // not a power of two from 1 to 64.
    virtual bool setSignature(int32_t position, int16_t numerator, int16_t denominator);

    bool hasSignature() const { return hasSignature_; }
    void clearSignature() { hasSignature_ = false; }
    int16_t getNumerator() const { return numerator_; }
    int16_t getDenominator() const { return denominator_; }
    static bool isSignature(int32_t numerator, int32_t denominator);

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    const uint8_t* faceIdentifier() const override { return iidBytes; }

private:
    int32_t beatTicks() const { return kTicksPerWholeNote / denominator_; }
    int32_t barTicks() const { return beatTicks() * numerator_; }
    bool assignChecked(bool has, int32_t numerator, int32_t denominator);

    int16_t numerator_;
    int16_t denominator_;
    bool hasSignature_ = true;
};

} // namespace lumetra
