#pragma once
// A multi-channel delay line of whole samples (the latency compensation of the master
// inserts). All channels share one write and one read position.

#include "devices/audio/AOperator.h"

#include <atomic>
#include <memory>

namespace lumetra {

class ADelayOp : public AOperator {
    LUMETRA_DECLARE_CLASS(ADelayOp, AOperator)
public:
    explicit ADelayOp(int32_t channelCount = 1, int32_t delay = 0);
    ADelayOp(const ADelayOp& other);
    ~ADelayOp() override;
    CmObject* clone() const override { return new ADelayOp(*this); }

    AOperator* createInstance() override;
    bool initialise() override;
    void resume() override;
    void updateBufferTables() override;
    bool process(int32_t slice) override;
    int32_t getLatency() override { return delay_; }

    // Negative delays count as 0. Holds the engine's processing while the lines change.
    void setDelay(int32_t samples);
    void setChannelCount(int32_t n);
    int32_t getDelay() const { return delay_; }
    int32_t getChannelCount() const override { return channelCount_; }
    int32_t getLineLength() const { return lineLength_; }

private:
    void freeLines();

    int32_t channelCount_;
    int32_t builtCount_ = 0;
    float** lines_ = nullptr;
    int32_t lineCount_ = 0;
    std::unique_ptr<std::atomic<uint16_t>[]> connected_;
    int32_t delay_ = 0;
    int32_t lineLength_;
    int32_t writePosition_ = 0;
    int32_t readPosition_ = 0;
};

} // namespace lumetra
