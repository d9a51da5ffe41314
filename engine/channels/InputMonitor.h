#pragma once
// The engine's input monitor as the channels reach it. Monitoring itself is not built:
// the monitor bits are kept, and no input reaches a strip.

#include "engine/channels/ChannelServices.h"
#include "engine/runtime/EngineBitSet.h"

#include <cstdint>

namespace lumetra {

class InputMonitor : public ChannelInputMonitor {
public:
    explicit InputMonitor(int32_t channels) : channels_(channels) { bits_.init(EngineBitSet::kMaxBits); }

    bool setMonitorBit(int32_t channel, bool on) override
    {
        if (on)
            bits_.set(channel);
        else
            bits_.clear(channel);
        return true;
    }
    void setMonitorRouting(int32_t, float, float, int32_t, int32_t) override {}
    bool grow(int32_t count) override
    {
        channels_ += count;
        return true;
    }
    void shrink(int32_t count) override { channels_ = channels_ > count ? channels_ - count : 0; }
    bool monitored(int32_t channel) const { return bits_.test(channel); }
    int32_t channels() const { return channels_; }

private:
    EngineBitSet bits_;
    int32_t channels_;
};

} // namespace lumetra
