#pragma once
// The host busses as the mixer's bus values see them: output and send destinations by
// number and identifier, the active inputs and outputs with their names. The mixer device
// installs it while the host busses exist, so that a channel's output, input and send
// choices name real busses and follow them when the lists change.

#include "mixer/ui/ZOVBusRegistry.h"

namespace lumetra {

class ZOVHostBusRegistry : public ZOVBusRegistry {
public:
    // The process-wide adapter (over whatever host busses exist at each call).
    static ZOVHostBusRegistry& instance();

    int32_t getDestinationCount() override;
    int32_t getDestinationId(int32_t index) override;
    int32_t getDestinationIndex(int32_t id) override;
    bool getDestinationName(int32_t index, CmStr& text, bool full) override;
    bool isDestinationAllowed(int32_t channel, int32_t index) override;
    int32_t getSendCount() override;
    int32_t getSendId(int32_t index) override;
    int32_t getSendIndex(int32_t id) override;
    bool getSendName(int32_t index, CmStr& text) override;
    bool isSendAllowed(int32_t channel, int32_t index) override;
    int32_t getActiveInputCount() override;
    bool getInputName(int32_t index, CmStr& text) override;
    int32_t getActiveOutputCount() override;
    int32_t getOutputCount() override;
    bool getOutputPairName(int32_t channel, CmStr& text, bool numbered) override;
};

} // namespace lumetra
