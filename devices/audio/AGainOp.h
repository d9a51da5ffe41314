#pragma once
// The master gain: per-channel gains that move linearly across a block when they change.
// Gains are set from the main thread (and from automation on the audio thread) as atomics;
// the ramp smooths a change made between blocks.

#include "devices/audio/AOperator.h"

#include <atomic>
#include <memory>

namespace lumetra {

class AGainOp : public AOperator {
    LUMETRA_DECLARE_CLASS(AGainOp, AOperator)
public:
    explicit AGainOp(int32_t channelCount = 2);
    AGainOp(const AGainOp& other);
    CmObject* clone() const override { return new AGainOp(*this); }

    AOperator* createInstance() override;
    bool initialise() override;
    void resume() override;
    void updateBufferTables() override;
    bool process(int32_t slice) override;
    // The automation value (0-1) is a fader position: value × 32767, truncated.
    void applyParameterEvent(int32_t parameter, double startSample, double endSample, float startValue,
                             float endValue) override;

    void setMasterGain(float gain);
    void setChannelGain(int32_t channel, float gain);
    float getMasterGain() const { return master_.load(std::memory_order_relaxed); }
    int32_t getChannelCount() const override { return channelCount_; }
    float getChannelGain(int32_t channel) const;
    float getTargetGain(int32_t channel) const;
    float getCurrentGain(int32_t channel) const;
    // For tests and the master fader's display: sets where the next ramp starts.
    void setCurrentGain(int32_t channel, float gain);

private:
    int32_t channelCount_;
    int32_t builtCount_ = 0;
    std::unique_ptr<std::atomic<float>[]> channelGains_;
    std::unique_ptr<std::atomic<float>[]> targetGains_;
    std::unique_ptr<float[]> currentGains_; // the audio thread's own
    std::unique_ptr<std::atomic<uint16_t>[]> connected_;
    std::atomic<float> master_{1.0f};
};

} // namespace lumetra
