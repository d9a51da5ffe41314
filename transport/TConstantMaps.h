#pragma once
// The maps the transport falls back on when the host-class registry makes none (a
// program or test that links no tempo or signature track): one constant tempo with the
// rehearsal settings of every tempo map, and one signature from tick 0 on. They are not
// stored: a musical time over them cannot be written.

#include "foundation/object/FShared.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <atomic>

namespace lumetra {

class TConstantTempoMap : public TTempoMap, public FThreadShared {
public:
    explicit TConstantTempoMap(float bpm = kDefaultTempo);
    using FThreadShared::release;

    float getTempoAtTicks(double ticks) const override;
    float getTempoAtSeconds(double seconds) const override;
    double secondsToTicks(double seconds) const override;
    double ticksToSeconds(double ticks) const override;
    void setRehearsalTempo(float bpm) override;
    float getRehearsalTempo() const override { return rehearsalTempo_.load(std::memory_order_acquire); }
    void setRehearsalMode(bool on) override { rehearsalMode_.store(on, std::memory_order_release); }
    bool getRehearsalMode() const override { return rehearsalMode_.load(std::memory_order_acquire); }
    bool hasPendingChanges() const override { return false; }
    bool hasTempoChanges() const override { return false; }
    CmObject* getMapObject() override { return this; }

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override;
    uint32_t faceRelease() override;

private:
    // Seconds per quarter note in force.
    double secondsPerBeat() const;

    float tempo_;
    std::atomic<float> rehearsalTempo_{kDefaultTempo};
    std::atomic<bool> rehearsalMode_{false};
};

class TConstantSignatureMap : public TSignatureMap, public FThreadShared {
public:
    // Out-of-range values count as the lengths rule says.
    TConstantSignatureMap(int16_t numerator = 4, int16_t denominator = 4)
        : numerator_(numerator), denominator_(denominator)
    {
    }
    using FThreadShared::release;

    bool getBarPosition(int32_t ticks, TBarPosition& position) const override;
    int32_t barToTicks(int32_t bar, int32_t beat, int32_t tick) const override;
    // The one signature cannot change.
    bool setSignature(int32_t, int16_t, int16_t) override { return false; }
    bool hasPendingChanges() const override { return false; }
    CmObject* getMapObject() override { return this; }

protected:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override;
    uint32_t faceRelease() override;

private:
    int16_t numerator_;
    int16_t denominator_;
};

} // namespace lumetra
