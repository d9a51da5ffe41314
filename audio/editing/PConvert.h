#pragma once
// PConvert: MIDI key numbers to frequencies in equal temperament, evaluated in single
// precision (key 69 comes out within a rounding step of 440 Hz, not exactly on it). One
// process-wide converter serves the tone generator; the class can also be made by name.
#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class PConvert : public CmObject {
    LUMETRA_DECLARE_CLASS(PConvert, CmObject)
public:
    // ln 2 / 12, as the converter has always stored it.
    static constexpr float kSemitoneFactor = 0.057762265f;
    static constexpr float kDefaultReference = 220.0f;

    PConvert();
    CmObject* clone() const override { return new PConvert(*this); }

    // The one converter of the program, built on first use and kept until exit.
    static PConvert& instance();

    // The frequency of key 57, one octave below key 69; key 0 follows from it.
    void setReference(float reference);
    void setBaseFrequency(float frequency) { base_ = frequency; }
    float getReference() const { return reference_; }
    float getBaseFrequency() const { return base_; }
    // Any key, negative ones included: no clamping.
    float frequency(int32_t key) const;

private:
    float base_ = 0.0f;
    float reference_ = 0.0f;
    float semitone_ = kSemitoneFactor;
};

void registerConvertClasses();

} // namespace lumetra
