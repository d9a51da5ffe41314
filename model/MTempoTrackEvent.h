#pragma once
// The tempo and signature tracks of a project, as far as the root needs them: track
// events whose maps serve as the project's tempo map and signature map. The tempo and
// signature tracks proper (tempo changes, signature events, their editors) build on
// these.

#include "model/MTrackEvent.h"

namespace lumetra {

class TSignatureMap;
class TTempoMap;

class MTempoTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MTempoTrackEvent, MTrackEvent)
public:
    static constexpr int16_t kStoredVersion = 0;

    explicit MTempoTrackEvent(double tempo = 120.0);
    MTempoTrackEvent(const MTempoTrackEvent& other);
    ~MTempoTrackEvent() override;

    CmObject* clone() const override { return new MTempoTrackEvent(*this); }
    MEvent* copy(int32_t mode) const override;

    // The event's own part, then the map.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Tempo Map" as a member record.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    TTempoMap* getTempoMap() const { return map_; }

private:
    TTempoMap* map_; // counted
};

class MSignatureTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MSignatureTrackEvent, MTrackEvent)
public:
    static constexpr int16_t kStoredVersion = 0;

    MSignatureTrackEvent(int16_t numerator = 4, int16_t denominator = 4);
    MSignatureTrackEvent(const MSignatureTrackEvent& other);
    ~MSignatureTrackEvent() override;

    CmObject* clone() const override { return new MSignatureTrackEvent(*this); }
    MEvent* copy(int32_t mode) const override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Signature Map" as a member record.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    TSignatureMap* getSignatureMap() const { return map_; }

private:
    TSignatureMap* map_; // counted
};

} // namespace lumetra
