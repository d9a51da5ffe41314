#pragma once
// The snapping policy of a time-based editor: a user-chosen mode that snaps positions to the
// scale's grid, to the edges and snap points of the events shown, to the song cursor or to
// combinations of them, or declines so that callers shuffle events instead; and the
// program-wide switch that moves audio positions to zero crossings.

#include <cstdint>

#include "editors/timeview/PTimeScale.h"

namespace lumetra {

class CmContainer;
class FAttributes;
class MTimeView;
class UStringListValue;
class UValue;

class PSnapper : public PTimeSnapper {
    LUMETRA_DECLARE_CLASS(PSnapper, PTimeSnapper)
public:
    enum Mode : int32_t {
        kGrid = 0,
        kEvents = 1,
        kShuffle = 2,
        kMagneticCursor = 3,
        kGridCursor = 4,
        kEventsCursor = 5,
        kEventsGridCursor = 6,
    };
    static constexpr int32_t kModeCount = 7;
    static constexpr int32_t kModeTag = 1000;
    // Two times are within catch range when their pixels differ by at most this.
    static constexpr int32_t kCatchPixels = 20;
    // A track whose flags have this bit takes no snapping to its events.
    static constexpr uint32_t kNoEventSnapTrack = 0x1;

    // Without an owner (made by class name) there is no mode: the snapper then acts as with
    // the snap switch off.
    explicit PSnapper(GEditUnitController* owner = nullptr, bool searchChildViews = false);
    // The same owner and search flag, and the same mode value (retained again): a clone
    // snaps as its source does.
    PSnapper(const PSnapper& other);
    PSnapper& operator=(const PSnapper&) = delete;
    ~PSnapper() override;
    // The same owner, search and mode.
    CmObject* clone() const override;

    void update(CmObject* sender, int32_t hint) override;
    bool saveAttributes(FAttributes& attributes) override;
    // A stored mode outside 0..6 is clamped into it.
    bool loadAttributes(FAttributes& attributes) override;
    bool snapTime(TTime& time, CmObject* drag, int32_t direction) override;
    bool snapPoint(int32_t& x, CmObject* drag) override;
    bool isShuffleMode() override;
    bool isZeroCrossingSnap() override;

    UStringListValue* getModeValue() const { return modeValue_; }
    int32_t getMode() const;
    void setMode(int32_t mode);
    bool searchesChildViews() const { return searchChildViews_; }

    bool isWithinCatchRange(const TTime& a, const TTime& b) const;
    bool catchTime(const TTime& candidate, TTime& time) const;
    bool snapToEvents(TTime& time, CmObject* drag);
    // Global times; time zero is always a candidate. False when no event was searched.
    bool findNearestEventEdge(MTimeView* view, const CmContainer* excluded, double global, double& result) const;

    // The program-wide "Snap to Zero Crossing" value; none before the start-up hook ran.
    static UValue* getZeroCrossingValue();
    // The start-up hook: files the switch with the preference manager when there is one.
    static bool initialize();

private:
    bool isSnapSwitchOn() const;
    MTimeView* findTimeView() const;
    const CmContainer* excludedEvents(MTimeView* view, CmObject* drag) const;
    bool cursorTime(TTime& time) const;

    UStringListValue* modeValue_ = nullptr;
    bool searchChildViews_ = false;
};

void registerSnapperClasses();
// The start-up hook "PSnapper" that registers the zero-crossing switch.
void registerSnapperHooks();

} // namespace lumetra
