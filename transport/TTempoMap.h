#pragma once
// The tempo map of a project: the musical domain's conversion between seconds and ticks
// (480 per quarter note). This map holds one tempo and at most one change of tempo at a
// tick position; with the fixed mode on, both conversions use the fixed tempo alone.
// The map is shared by every musical time domain over it, on any thread, so its count is
// atomic; its settings are changed on the main thread while nothing converts.

#include "foundation/object/FShared.h"
#include "transport/TInterfaceObject.h"

namespace lumetra {

class TTempoMap : public TInterfaceObject<FThreadShared> {
    LUMETRA_DECLARE_CLASS(TTempoMap, FThreadShared)
public:
    static constexpr uint8_t iidBytes[16] = {0x4C, 0x54, 0x4D, 0x50, 0x54, 0x65, 0x6D, 0x70,
                                             0x6F, 0x49, 0x6E, 0x74, 0x65, 0x72, 0x66, 0x31};
    static constexpr double kTicksPerQuarter = 480.0;
    // Tempos outside this range are refused: they would make conversions overflow or
    // divide by zero.
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 9999.0;
    static constexpr int16_t kStoredVersion = 1;

    explicit TTempoMap(double bpm = 120.0);
    TTempoMap(const TTempoMap& other);
    CmObject* clone() const override { return new TTempoMap(*this); }

    // Beats per minute at a musical position and at a time in seconds.
    virtual double getTempoAtTicks(double ticks) const;
    virtual double getTempoAt(double seconds) const;
    virtual double secondsToTicks(double seconds) const;
    virtual double ticksToSeconds(double ticks) const;

    // The fixed tempo; false (nothing changed) for a tempo out of range.
    virtual bool setFixedTempo(float bpm) { return setFixedTempo(static_cast<double>(bpm)); }
    virtual bool setFixedTempo(double bpm);
    virtual void setFixedMode(bool on);
    virtual bool isFixedMode() const { return fixedMode_; }
    // Whether any setting changed since the map was made or last read.
    virtual bool hasChanged() const { return changed_; }

    // The tempo from the start, and the one change: from `ticks` (0 or later) on the tempo
    // is `bpm`. False for a value out of range.
    bool setTempo(double bpm);
    bool setTempoChange(double ticks, double bpm);
    void clearTempoChange();
    double getTempo() const { return tempo_; }
    double getFixedTempo() const { return fixedTempo_; }
    bool hasTempoChange() const { return changeTicks_ >= 0.0; }
    double getChangeTicks() const { return changeTicks_; }
    double getChangeTempo() const { return changeTempo_; }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    const uint8_t* faceIdentifier() const override { return iidBytes; }

private:
    static bool isTempo(double bpm);
    // Fails, leaving the map as it was, unless every value is in range.
    bool assignChecked(double tempo, double fixedTempo, bool fixedMode, double changeTicks,
                       double changeTempo);

    double tempo_;
    double fixedTempo_;
    bool fixedMode_ = false;
    // -1: no change.
    double changeTicks_ = -1.0;
    double changeTempo_;
    bool changed_ = false;
};

} // namespace lumetra
