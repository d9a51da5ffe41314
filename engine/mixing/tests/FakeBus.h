#pragma once
// A bus engine for strip tests: a main output pair, four further outputs, the eight send
// busses with levels and send-effect slots, work buffers, the null channel and external
// busses, all of one block length.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mixing/BufferSet.h"
#include "engine/mixing/BusChannels.h"

namespace lumetra {

class FakeBus : public BusChannels {
public:
    static constexpr uint32_t kBlock = 512;
    static constexpr int32_t kOutputs = 6;

    FakeBus();

    float* nullChannel() override { return null_.data(); }
    ChannelBuffer* busBuffer(int32_t index) override;
    ChannelBuffer* sendChannel(int32_t bus) override;
    float busLevel(int32_t bus) override { return levels[bus]; }
    bool sendSlotOn(int32_t bus) override { return slotOn[bus]; }
    float* workBuffer(int32_t k) override { return work_.channels[k]->data; }
    ChannelBuffer* createExternalBus() override;
    void deleteExternalBus(ChannelBuffer* bus) override;

    float levels[8] = {};
    bool slotOn[8] = {};
    bool sendSetMissing = false;
    int32_t externalBusses = 0;

private:
    std::vector<float> null_;
    BufferSet outputs_;
    BufferSet sends_;
    BufferSet work_;
    std::vector<std::unique_ptr<ChannelBuffer>> external_;
};

} // namespace lumetra
