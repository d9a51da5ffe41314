#pragma once
// AudioFormat: a small persistable format record that the class registry creates by name:
// a sample rate and two 16-bit fields that nothing in the program interprets; all three
// are stored and copied unchanged.
#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class AudioFormat : public CmObject {
    LUMETRA_DECLARE_CLASS(AudioFormat, CmObject)
public:
    AudioFormat() = default;
    AudioFormat(const AudioFormat&) = default;
    AudioFormat& operator=(const AudioFormat&) = default;
    CmObject* clone() const override { return new AudioFormat(*this); }

    float sampleRate = 0.0f;
    int16_t first = 0;
    int16_t second = 0;

    // The float, then the two 16-bit integers.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
};

} // namespace lumetra
