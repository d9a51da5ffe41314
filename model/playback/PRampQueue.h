#pragma once
// A queue that spreads parameter changes over time: a change with a length is sent as a
// ramp of steps no closer than the minimum interval and no finer than the value
// resolution, ending on its end value.

#include "model/playback/PEvent.h"

namespace lumetra {

class PParamEvent;
class PParamReceiver;

class PRampQueue : public PEventQueue {
    LUMETRA_DECLARE_CLASS(PRampQueue, PEventQueue)
public:
    static constexpr float kDefaultResolution = 0.001f;
    static constexpr double kDefaultMinimumInterval = 0.02;
    // What MIDI tracks use: controllers have 128 steps, and MIDI cables are slow.
    static constexpr float kMidiResolution = 1.0f / 128.0f;
    static constexpr double kMidiMinimumInterval = 0.05;

    PRampQueue() = default;
    PRampQueue(const PRampQueue& other) = default;

    CmObject* clone() const override { return new PRampQueue(*this); }

    // False (and the settings stay) for a negative resolution or an interval that is not
    // positive.
    bool setResolution(float valueResolution, double minimumInterval);
    float getResolution() const { return valueResolution_; }
    double getMinimumInterval() const { return minimumInterval_; }

    void clear() { removeAll(); }
    // Takes out every queued event for this parameter.
    void removeParameter(int32_t parameter);

    // Queues the event (its time, its length as the ramp's duration, its value and its
    // second value as the end value); a length of 0 or one without change is a plain value.
    void addRamp(PParamEvent* event);
    // Sends every event and ramp step due before `time` to the receiver, in time order;
    // the last step of a ramp sends its end value.
    void dispatchUntil(PParamReceiver& receiver, double time);

private:
    float valueResolution_ = kDefaultResolution;
    double minimumInterval_ = kDefaultMinimumInterval;
};

} // namespace lumetra
