#pragma once
// A parameter change as a playback event: a value for one parameter of a device (an
// automated device, a plug-in, a MIDI track's controller) at a time, running in a
// straight line to its target over its length. In a ramp queue it stands for a whole
// ramp, stepping from its value towards its target.

#include "model/playback/PEvent.h"

#include <cstddef>

namespace lumetra {

class PDeviceNode;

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
    // Copied from the automation point the event was made for.
    static constexpr uint16_t kTouchFlag = 0x8000;
    // Free blocks the pool keeps.
    static constexpr int32_t kPoolKept = 2000;

    PParamEvent() = default;
    // Value and target both `value`; length 0.
    PParamEvent(PDeviceNode* device, int32_t tag, double time, float value);
    // Time, length, flags, device, tag, value, target and end value, on a fresh event.
    PParamEvent(const PParamEvent& other);

    CmObject* clone() const override { return new PParamEvent(*this); }
    // The same tag, device and time.
    bool isEqual(const CmObject* other) const override;
    // int32 tag, f64 time, f32 value.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // Parameter events are made and dropped in large numbers on the timer and output
    // threads, so they live in a block pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Drops the first d seconds of the segment: the value moves along the line to the
    // target.
    virtual void advance(double d);
    // Drops the last d seconds: the target moves back along the line; a length below 0
    // becomes 0 with the target on the value.
    virtual void shortenEnd(double d);
    // Trimmed by a player (at the cycle's locators), a segment stays on its line.
    void trimStart(double d) override { advance(d); }
    void trimEnd(double d) override { shortenEnd(d); }
    // Time, length, tag, device, value, target, end value and flags of `other`.
    void copyFrom(const PParamEvent& other);

    // Not counted; none when the queue that takes the event knows its device.
    PDeviceNode* getDevice() const { return device_; }
    void setDevice(PDeviceNode* device) { device_ = device; }
    int32_t getTag() const { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }
    float getValue() const { return value_; }
    void setValue(float value) { value_ = value; }
    // The value at the end until the event is queued as a ramp, the increment per step
    // after.
    float getTarget() const { return target_; }
    void setTarget(float value) { target_ = value; }
    // The value a queued ramp ends on (kept when the target becomes the increment).
    float getEndValue() const { return endValue_; }
    void setEndValue(float value) { endValue_ = value; }
    bool isTouched() const { return hasFlag(kTouchFlag); }

    // Free blocks the pool keeps now (tests).
    static int32_t getPoolFreeCount();

private:
    PDeviceNode* device_ = nullptr;
    int32_t tag_ = 0;
    float value_ = 0.0f;
    float target_ = 0.0f;
    float endValue_ = 0.0f;
};

} // namespace lumetra
