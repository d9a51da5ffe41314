/*
 * Converts between ticks and seconds over one or two stretches of constant tempo, and tells which
 * tempo holds at a point. Past the change, both directions add the length of the first stretch to
 * the remainder measured at the second tempo, so they undo each other. A tempo asked for by time
 * goes through the tick conversion first. Rehearsal mode is looked at before anything else and
 * puts the rehearsal tempo in place of both stretches.
 */
#pragma once
// A tempo map for the transport's own tests, which link no tempo track: one tempo from
// tick 0 and at most one change of tempo, with the rehearsal settings of the constant map.

#include "transport/TConstantMaps.h"

#include <cmath>

namespace lumetra::test {

class TestTempoMap : public TConstantTempoMap {
public:
    explicit TestTempoMap(double bpm = 120.0) : tempo_(bpm) {}

    bool setTempoChange(double ticks, double bpm)
    {
        // The negated comparisons also turn away NaN. A refused call leaves an earlier change in
        // place.
        if (!(ticks >= 0.0) || !(bpm > 0.0))
            return false;
        changeTicks_ = ticks;
        changeTempo_ = bpm;
        return true;
    }
    void setTempo(double bpm) { tempo_ = bpm; }

    float getTempoAtTicks(double ticks) const override
    {
        if (getRehearsalMode())
            return getRehearsalTempo();
        return static_cast<float>(changeTicks_ >= 0.0 && ticks >= changeTicks_ ? changeTempo_ : tempo_);
    }
    float getTempoAtSeconds(double seconds) const override { return getTempoAtTicks(secondsToTicks(seconds)); }
    double ticksToSeconds(double ticks) const override
    {
        if (getRehearsalMode())
            return ticks * 60.0 / (kTicksPerQuarter * getRehearsalTempo());
        if (changeTicks_ < 0.0 || ticks < changeTicks_)
            return secondsAt(ticks, tempo_);
        return secondsAt(changeTicks_, tempo_) + secondsAt(ticks - changeTicks_, changeTempo_);
    }
    double secondsToTicks(double seconds) const override
    {
        if (getRehearsalMode())
            return seconds * kTicksPerQuarter * getRehearsalTempo() / 60.0;
        // Without a change the boundary is infinity, so finite times stay in the first stretch.
        // With 120 bpm, then 60 bpm from tick 1920, the boundary is 2 s, and 3 s gives 1920 + 480
        // = 2400 ticks.
        const double change = changeTicks_ < 0.0 ? INFINITY : secondsAt(changeTicks_, tempo_);
        if (seconds < change)
            return ticksAt(seconds, tempo_);
        return changeTicks_ + ticksAt(seconds - change, changeTempo_);
    }
    bool hasTempoChanges() const override { return changeTicks_ >= 0.0; }

private:
    static double secondsAt(double ticks, double bpm) { return ticks * 60.0 / (kTicksPerQuarter * bpm); }
    static double ticksAt(double seconds, double bpm) { return seconds * kTicksPerQuarter * bpm / 60.0; }

    double tempo_;
    // A negative tick means no change; setTempoChange takes ticks from 0 up, so it cannot store
    // this mark.
    double changeTicks_ = -1.0;
    double changeTempo_ = 0.0;
};

} // namespace lumetra::test
