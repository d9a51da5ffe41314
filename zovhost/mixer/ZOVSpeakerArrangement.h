#pragma once
// The loudspeakers the audio outputs feed: each speaker's name, label, direction, distance
// and output, and the set of them, which gives a multichannel file its channel mask and the
// order its channels are written in.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class FArchive;
class FAttributes;

class ZOVSpeakerProperties : public FShared {
    LUMETRA_DECLARE_CLASS(ZOVSpeakerProperties, FShared)
public:
    ZOVSpeakerProperties() = default;
    ZOVSpeakerProperties(const ZOVSpeakerProperties& other) = default;
    ZOVSpeakerProperties& operator=(const ZOVSpeakerProperties&) = delete;
    CmObject* clone() const override { return new ZOVSpeakerProperties(*this); }

    // Degrees, 90 straight ahead and growing to the left; below 1000 brought into (-90, 270].
    void setAzimuth(double value, bool radians = false);
    void setElevation(double value, bool radians = false);
    float getAzimuth() const { return azimuth_; }
    float getElevation() const { return elevation_; }
    void setRadius(float radius) { radius_ = radius; }
    float getRadius() const { return radius_; }
    void setOutput(int32_t output) { output_ = output; }
    int32_t getOutput() const { return output_; }
    void setName(const char* name) { name_ = CmStr(name); }
    const CmStr& getName() const { return name_; }
    void setLabel(const char* label) { label_ = CmStr(label); }
    const CmStr& getLabel() const { return label_; }

    // The output does not count.
    bool isEqual(const CmObject* other) const override;
    // The output is not stored in the binary record.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // An azimuth below 1000 in (-90, 270]; from 1000 on unchanged (no direction).
    static float normalizedAzimuth(double degrees);

private:
    CmStr name_;
    CmStr label_;
    float azimuth_ = 90.0f;
    float elevation_ = 0.0f;
    float radius_ = 1.0f;
    int32_t output_ = -1;
};

class ZOVSpeakerArrangement : public FShared {
    LUMETRA_DECLARE_CLASS(ZOVSpeakerArrangement, FShared)
public:
    static constexpr int32_t kMaxSpeakers = 2;

    // The stereo pair: "Left" at 120 on output 0, "Right" at 60 on output 1.
    ZOVSpeakerArrangement();
    ZOVSpeakerArrangement(const ZOVSpeakerArrangement& other);
    ZOVSpeakerArrangement& operator=(const ZOVSpeakerArrangement&) = delete;
    ~ZOVSpeakerArrangement() override;
    CmObject* clone() const override { return new ZOVSpeakerArrangement(*this); }

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = CmStr(name); }
    float getLfeGain() const { return lfeGain_; }
    void setLfeGain(float gain) { lfeGain_ = gain; }
    int32_t getCount() const { return count_; }
    // Never more than kMaxSpeakers, never below 0.
    void setCount(int32_t count);
    // None outside 0..count - 1.
    ZOVSpeakerProperties* getSpeaker(int32_t index) const;

    // The channel-mask bit of a speaker at the azimuth, given the bits already used.
    static uint32_t getSpeakerTypeForAzimuth(float azimuth, uint32_t used);
    static uint32_t getSpeakerType(const ZOVSpeakerProperties& speaker, uint32_t used)
    {
        return getSpeakerTypeForAzimuth(speaker.getAzimuth(), used);
    }
    // The mask of the speakers in use; `order` (count entries, may be null) gets the
    // speakers in ascending type order, the channel order of a multichannel file.
    uint32_t getChannelMask(int32_t* order) const;

    // A speaker's label: its name's first character, or the whole name in Japanese.
    static CmStr labelFor(const char* name, bool japanese);

    bool isEqual(const CmObject* other) const override;
    // A stored count above 2 reads as 2; the records past the second are read and dropped.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    CmStr name_;
    float lfeGain_ = 0.0f;
    int32_t count_ = 2;
    ZOVSpeakerProperties* speakers_[kMaxSpeakers];
};

void registerSpeakerArrangementClasses();

} // namespace lumetra
