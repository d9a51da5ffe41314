#pragma once
// A queue that spreads parameter changes over time: a change with a length is sent as a
// ramp of steps no closer than the minimum interval and no finer than the value
// resolution, ending on its end value.

#include "model/playback/PEvent.h"

namespace lumetra {

class PParamEvent;
class PParamReceiver;

// Takes the events a queue is done with, together with the queue's reference, so that a
// queue on the audio path hands them to another thread instead of freeing them there.
class PEventRetirer {
public:
    virtual void retire(PEvent* event) = 0;

protected:
    ~PEventRetirer() = default;
};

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

    // Every event goes; with a retirer, to it.
    void clear(PEventRetirer* retirer = nullptr);
    // Takes out every queued event for this parameter.
    void removeParameter(int32_t parameter);

    // Queues the event (its time, its length as the ramp's duration, its value and its
    // target); a length of 0 or one without change is a plain value. Rising and falling
    // ramps are cut alike: a step is the time in which the value moves by the resolution,
    // but no shorter than the minimum interval.
    void addRamp(PParamEvent* event);
    // Sends every event and ramp step due before `time` to the receiver, in time order;
    // the last step of a ramp sends its end value. Events that are done go to the
    // retirer when one is given (it takes the queue's reference), else are released.
    void dispatchUntil(PParamReceiver& receiver, double time, PEventRetirer* retirer = nullptr);

private:
    float valueResolution_ = kDefaultResolution;
    double minimumInterval_ = kDefaultMinimumInterval;
};

} // namespace lumetra
