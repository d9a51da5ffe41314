// The host of a MIDI effect in a benchmark: every slot and send on, nothing bypassed, the
// channel active on MIDI channel 0; the first send keeps the events' channel, the others give
// the one chosen.
#pragma once

#include "midi/effects/PMidiEffectBase.h"

#include <cstdint>

namespace lumetra::bench {

class EffectBenchHost : public PMidiEffectHost {
public:
    explicit EffectBenchHost(int32_t laterSendsChannel = -1) : laterSendsChannel_(laterSendsChannel) {}
    bool isInsertSlotOn(int32_t) const override { return true; }
    bool isSendOn(int32_t) const override { return true; }
    int32_t getSendChannel(int32_t index) const override { return index == 0 ? -1 : laterSendsChannel_; }
    bool areInsertsBypassed() const override { return false; }
    bool areSendsBypassed() const override { return false; }
    bool isChannelActive() const override { return true; }
    int32_t getHostMidiChannel() const override { return 0; }
    void setSlotSwitch(bool, int32_t, bool) override {}
    // As the channel answers them, from its own fields in one call.
    bool processesInsert(int32_t) const override { return true; }
    bool processesSend(int32_t) const override { return true; }

private:
    int32_t laterSendsChannel_;
};

} // namespace lumetra::bench
