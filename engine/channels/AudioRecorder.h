#pragma once
// The engine's recorder as the channel pool and the bus engine reach it. Recording itself
// is not built: no channel has a file to record into, so arming is refused; the channel
// count changes and the per-block step are followed and do nothing else.

#include "engine/channels/ChannelServices.h"

#include <cstdint>

namespace lumetra {

class AudioRecorder : public ChannelRecorder {
public:
    explicit AudioRecorder(int32_t channels) : channels_(channels) {}

    bool hasFile(int32_t) const override { return false; }
    bool arm(int32_t, bool) override { return false; }
    void disarm(int32_t) override {}
    int32_t start(int32_t) override { return 0; }
    void stop(int32_t) override {}
    bool grow(int32_t count) override
    {
        channels_ += count;
        return true;
    }
    void shrink(int32_t count) override { channels_ = channels_ > count ? channels_ - count : 0; }
    int32_t channels() const { return channels_; }

private:
    int32_t channels_;
};

} // namespace lumetra
