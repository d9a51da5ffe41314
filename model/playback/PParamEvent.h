#pragma once
// A parameter change as a playback event: a value for one parameter of a receiver (an
// automated device, a plug-in, a MIDI track's controller). In a ramp queue it stands for a
// whole ramp, stepping from its value towards its end value.

#include "model/playback/PEvent.h"

#include <cstddef>

namespace lumetra {

// Whatever takes parameter values at a time: automation, plug-ins, MIDI tracks.
class PParamReceiver {
public:
    virtual void setParameter(double time, float value, int32_t parameter) = 0;

protected:
    ~PParamReceiver() = default;
};

class PParamEvent : public PEvent {
    LUMETRA_DECLARE_CLASS(PParamEvent, PEvent)
public:
    PParamEvent() = default;
    PParamEvent(PParamReceiver* receiver, int32_t parameter, float value, float endValue = 0.0f);
    PParamEvent(const PParamEvent& other) = default;

    CmObject* clone() const override { return new PParamEvent(*this); }

    // Parameter events are made and dropped in large numbers on the timer and output
    // threads, so they live in a block pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    PParamReceiver* getReceiver() const { return receiver_; }
    void setReceiver(PParamReceiver* receiver) { receiver_ = receiver; }
    int32_t getParameter() const { return parameter_; }
    void setParameter(int32_t parameter) { parameter_ = parameter; }
    float getValue() const { return value_; }
    void setValue(float value) { value_ = value; }
    // The end value until the event is queued as a ramp, the increment per step after.
    float getSecondValue() const { return secondValue_; }
    void setSecondValue(float value) { secondValue_ = value; }
    // The value a queued ramp ends on (kept when the second value becomes the increment).
    float getEndValue() const { return endValue_; }
    void setEndValue(float value) { endValue_ = value; }

private:
    PParamReceiver* receiver_ = nullptr;
    int32_t parameter_ = 0;
    float value_ = 0.0f;
    float secondValue_ = 0.0f;
    float endValue_ = 0.0f;
};

} // namespace lumetra
