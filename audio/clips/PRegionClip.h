#pragma once
// Named and numbered ranges of a clip's audio.
// - MRegionMarker: a named region in a clip's event list, the frames [start, start +
//   length) of the clip's audio, with an origin time of its own (seconds; -1.0 when it
//   has none).
// - PRegionClip: a frame range of a clip, given by numbers or by a region marker that it
//   follows when the marker moves. The pool, the sample editor and the clipboard carry it.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "model/MEvent.h"

#include <cstdint>

namespace lumetra {

class PAudioClip;

class MRegionMarker : public MEvent {
    LUMETRA_DECLARE_CLASS(MRegionMarker, MEvent)
public:
    MRegionMarker(double start = 0.0, double length = 0.0, const char* name = nullptr);
    MRegionMarker(const MRegionMarker& other);
    CmObject* clone() const override { return new MRegionMarker(*this); }

    // The stored class version: 1 added the origin to the binary form.
    static constexpr int16_t kClassVersion = 1;

    // Binary: name, start, length, then the origin (only in records of version 1 on).
    // Attributes: "Name", "Start", "Length", "Origin". Neither holds the base's fields.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    // The marker's own name (the event base names its data node).
    void setName(const char* name) override { name_ = name ? name : ""; }
    const char* getName() const override { return name_.text(); }
    double getOriginTime() const { return originTime_; }
    void setOriginTime(double seconds) { originTime_ = seconds; }

private:
    double start_;
    double length_;
    CmStr name_;
    double originTime_ = -1.0;
};

class PRegionClip : public FShared {
    LUMETRA_DECLARE_CLASS(PRegionClip, FShared)
public:
    // Takes a reference to the clip; the region is not counted (the clip's list owns it).
    PRegionClip(PAudioClip* clip = nullptr, MRegionMarker* region = nullptr, int64_t start = 0, int64_t length = 0);
    PRegionClip(const PRegionClip& other);
    PRegionClip& operator=(const PRegionClip&) = delete;
    ~PRegionClip() override;
    CmObject* clone() const override { return new PRegionClip(*this); }

    // The same clip and, when both have regions, the same region; else the same frames.
    bool isEqual(const CmObject* other) const override;

    PAudioClip* getClip() const { return clip_; }
    MRegionMarker* getRegion() const { return region_; }
    // From the region, truncated, when there is one; else the numbers given.
    int64_t getStart() const;
    int64_t getLength() const;
    // Seconds: the region's own origin when it has one, else the clip's origin plus the
    // range's start; the clip's origin without region; 0.0 without clip.
    double getOriginTime() const;

private:
    PAudioClip* clip_ = nullptr; // counted
    MRegionMarker* region_ = nullptr;
    int64_t start_ = 0;
    int64_t length_ = 0;
};

} // namespace lumetra
