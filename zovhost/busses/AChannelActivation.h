#pragma once
// Which audio channels are armed for recording, which form stereo pairs and which monitor
// their input, kept consistent with the driver inputs of the host bus model: two armed
// channels never record the same driver input, a stereo channel arms its partner with it,
// and a channel whose input went away is disarmed. Every change goes to the engine.
//
// One process-wide instance (main thread only). A channel's input is the driver input of
// its input assignment in `AHostBusses`; without a bus model no input is active.

#include "devices/audio/ChannelMask.h"

#include <cstdint>

namespace lumetra {

class AChannelActivation {
public:
    static constexpr int32_t kChannels = 96;

    static AChannelActivation& instance();
    // Back to the start-up state (tests).
    static void resetInstance();
    // The 16-byte identifier that interface queries of other units compare against.
    static const uint8_t* interfaceId();

    void setMonitor(int32_t channel, bool on);
    bool isMonitoring(int32_t channel) const;
    bool setArmed(int32_t channel, bool on, bool force);
    bool isArmed(int32_t channel) const { return armed_.test(channel); }
    // After the bus model gave `channel` another input ordinal.
    bool inputChanged(int32_t channel, int32_t ordinal);
    bool setStereo(int32_t channel, bool on);
    bool isStereo(int32_t channel) const { return stereo_.test(channel); }
    void refresh();
    // The engine disarms every channel; the armed bits stay.
    void disarmAllInEngine();
    // Arms in the engine exactly the channels whose armed bit is set.
    void reapplyArming();

    // The mixer's strips read the armed bits directly.
    const ChannelMask& armed() const { return armed_; }

private:
    AChannelActivation();

    // The driver input channel `c` records from; -1 for none.
    static int32_t inputOf(int32_t channel);
    static bool isInputActive(int32_t input);
    static int32_t channelCount();
    // Engine, armed bit, monitoring bit and engine monitoring.
    void disarm(int32_t channel);

    ChannelMask armed_;
    ChannelMask stereo_;
    ChannelMask monitoring_;
};

} // namespace lumetra
